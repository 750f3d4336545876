// Vectors of lanes are passed between functions of this file only (and the
// status tests of SampleValues.h it applies to them), all of them inlined:
// the ABI of 32-byte vectors without AVX does not matter here.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "LeafReduction.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "RecordKind.h"
#include "SampleDecoder.h"
#include "SampleValues.h"

// GCC makes an AVX2 clone beside the default one and picks one when the
// program is loaded. Clang 14 (the fuzzing build) emits such clones so that a
// call from another file does not link, so there the default one serves.
#if defined(__clang__)
#define KORVANE_AVX2_CLONE
#else
#define KORVANE_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#endif

namespace {

// Sixteen 16-bit lanes (one AVX2 register, two SSE2 ones), and eight 32-bit ones.
using Lanes16 = int16_t __attribute__((vector_size(32)));
using Lanes32 = int32_t __attribute__((vector_size(32)));
constexpr int64_t kLanes = 16;
// Blocks of values whose per-lane counts stay within 16 bits.
constexpr int64_t kBlock = 8 * 1024;

int16_t StoredAt(const std::byte* records, int64_t j) {
  int16_t raw;
  std::memcpy(&raw, records + 2 * j, 2);
  return raw;
}

[[gnu::always_inline]] inline Lanes16 Splat(int16_t v) {
  Lanes16 lanes;
  for (int64_t i = 0; i < kLanes; ++i) lanes[i] = v;
  return lanes;
}

// The values that are not marks: the least, greatest and summed value,
// counted with the marks, from the per-lane results of a vector loop over
// the first `whole` values and the rest one by one; and the first and last
// of them.
RawLeafStats FinishTwoByteValues(const std::byte* records, int64_t count, int64_t whole,
                                 RawLeafStats out, int32_t lo, int32_t hi) {
  for (int64_t j = whole; j < count; ++j) {
    const int16_t raw = StoredAt(records, j);
    const bool isNa = IsStoredNA(raw), isGated = IsStoredGated(raw);
    out.na += isNa;
    out.gated += isGated;
    if (isNa || isGated) continue;
    lo = std::min<int32_t>(lo, raw);
    hi = std::max<int32_t>(hi, raw);
    out.sum += raw;
  }
  out.valid = count - out.na - out.gated;
  if (out.valid == 0) return out;
  out.least = lo;
  out.greatest = hi;
  int64_t a = 0, b = count - 1;
  while (StoredStatus(StoredAt(records, a)) != SampleStatus::Ok) ++a;
  while (StoredStatus(StoredAt(records, b)) != SampleStatus::Ok) --b;
  out.firstValid = a;
  out.lastValid = b;
  return out;
}

// Sixteen values at a time (with an AVX2 clone chosen at run time): the marks found by comparing
// with the NA and GATED values (IsStoredNA, IsStoredGated, lane by lane), counted by subtracting
// the all-ones lanes of the comparison, and replaced by a value that cannot win the least or
// greatest, or by 0 in the sum; the rest one by one.
KORVANE_AVX2_CLONE RawLeafStats ReduceTwoByteLanes(const std::byte* records, int64_t count) {
  RawLeafStats out;
  const Lanes16 naValue = Splat(static_cast<int16_t>(kNaValue));
  const Lanes16 gatedValue = Splat(static_cast<int16_t>(kGatedValue));
  const Lanes16 top = Splat(std::numeric_limits<int16_t>::max());
  const Lanes16 bottom = Splat(std::numeric_limits<int16_t>::min());
  Lanes16 least = top, greatest = bottom;
  Lanes32 sum = {};
  const int64_t whole = count / kLanes * kLanes;
  for (int64_t start = 0; start < whole; start += kBlock) {
    const int64_t end = std::min(whole, start + kBlock);
    Lanes16 na = {}, gated = {};
    for (int64_t j = start; j < end; j += kLanes) {
      Lanes16 v;
      std::memcpy(&v, records + 2 * j, sizeof v);
      const Lanes16 isNa = v == naValue;
      const Lanes16 isGated = v == gatedValue;
      const Lanes16 marked = isNa | isGated;
      na -= isNa;
      gated -= isGated;
      const Lanes16 ok = v & ~marked;
      least = least < ((top & marked) | ok) ? least : ((top & marked) | ok);
      greatest = greatest > ((bottom & marked) | ok) ? greatest : ((bottom & marked) | ok);
      // Pairs of lanes widened into 32 bits before they are added.
      const auto pairs = std::bit_cast<Lanes32>(ok);
      sum += (pairs << 16 >> 16) + (pairs >> 16);
    }
    for (int64_t lane = 0; lane < kLanes; ++lane) {
      out.na += na[lane];
      out.gated += gated[lane];
    }
  }
  int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
  for (int64_t lane = 0; lane < kLanes; ++lane) {
    lo = std::min<int32_t>(lo, least[lane]);
    hi = std::max<int32_t>(hi, greatest[lane]);
  }
  for (int64_t lane = 0; lane < kLanes / 2; ++lane) out.sum += sum[lane];
  return FinishTwoByteValues(records, count, whole, out, lo, hi);
}

// The sixteen 32-bit lanes of an AVX-512 register folded into one: added,
// or their least or greatest taken, halving the lanes at each step.
enum class Fold { Sum, Least, Greatest };
using Lanes32x16 = int32_t __attribute__((vector_size(64)));
template <Fold kFold>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline Lanes32x16 FoldPair(
    Lanes32x16 a, Lanes32x16 b) {
  if constexpr (kFold == Fold::Sum) return a + b;
  if constexpr (kFold == Fold::Least) return a < b ? a : b;
  if constexpr (kFold == Fold::Greatest) return a > b ? a : b;
}
template <Fold kFold>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline int32_t FoldLanes(__m512i v) {
  auto x = reinterpret_cast<Lanes32x16>(v);
  x = FoldPair<kFold>(
      x, __builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
  x = FoldPair<kFold>(
      x, __builtin_shufflevector(x, x, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11));
  x = FoldPair<kFold>(
      x, __builtin_shufflevector(x, x, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
  x = FoldPair<kFold>(
      x, __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
  return x[0];
}

// Thirty-two values at a time in AVX-512 registers: the marks found as mask
// registers and counted lane by lane, the least and greatest taken only in
// the lanes of values (masked), and the values summed by pairs into 32-bit
// lanes (the marks' lanes zeroed first). Blocks of kBlock values keep the
// 16-bit counts and the 32-bit sums of a block within their lanes.
__attribute__((target("avx512f,avx512bw"))) RawLeafStats ReduceTwoByteOnAvx512(
    const std::byte* records, int64_t count) {
  RawLeafStats out;
  const __m512i naValue = _mm512_set1_epi16(static_cast<int16_t>(kNaValue));
  const __m512i gatedValue = _mm512_set1_epi16(static_cast<int16_t>(kGatedValue));
  const __m512i ones = _mm512_set1_epi16(1);
  __m512i least = _mm512_set1_epi16(std::numeric_limits<int16_t>::max());
  __m512i greatest = _mm512_set1_epi16(std::numeric_limits<int16_t>::min());
  const int64_t whole = count / 32 * 32;
  for (int64_t start = 0; start < whole; start += kBlock) {
    const int64_t end = std::min(whole, start + kBlock);
    __m512i na = _mm512_setzero_si512(), gated = _mm512_setzero_si512();
    __m512i sum = _mm512_setzero_si512();
    for (int64_t j = start; j < end; j += 32) {
      const __m512i v = _mm512_loadu_si512(records + 2 * j);
      const __mmask32 isNa = _mm512_cmpeq_epi16_mask(v, naValue);
      const __mmask32 isGated = _mm512_cmpeq_epi16_mask(v, gatedValue);
      const __mmask32 ok = _knot_mask32(_kor_mask32(isNa, isGated));
      na = _mm512_mask_add_epi16(na, isNa, na, ones);
      gated = _mm512_mask_add_epi16(gated, isGated, gated, ones);
      least = _mm512_mask_min_epi16(least, ok, least, v);
      greatest = _mm512_mask_max_epi16(greatest, ok, greatest, v);
      sum = _mm512_add_epi32(sum, _mm512_madd_epi16(_mm512_maskz_mov_epi16(ok, v), ones));
    }
    // A block's lanes: counts of at most kBlock / 32 each, and sums whose
    // total is at most kBlock * 32768 in magnitude.
    out.na += FoldLanes<Fold::Sum>(_mm512_madd_epi16(na, ones));
    out.gated += FoldLanes<Fold::Sum>(_mm512_madd_epi16(gated, ones));
    out.sum += FoldLanes<Fold::Sum>(sum);
  }
  // The 16-bit lanes as 32-bit ones: the low and the high of each pair.
  const auto leastPairs = reinterpret_cast<Lanes32x16>(least);
  const auto greatestPairs = reinterpret_cast<Lanes32x16>(greatest);
  const int32_t lo = FoldLanes<Fold::Least>(
      reinterpret_cast<__m512i>(FoldPair<Fold::Least>(leastPairs << 16 >> 16, leastPairs >> 16)));
  const int32_t hi = FoldLanes<Fold::Greatest>(reinterpret_cast<__m512i>(
      FoldPair<Fold::Greatest>(greatestPairs << 16 >> 16, greatestPairs >> 16)));
  return FinishTwoByteValues(records, count, whole, out, lo, hi);
}

bool HasAvx512() {
  static const bool avx512 =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return avx512;
}

}  // namespace

RawLeafStats ReduceTwoByteValues(const std::byte* records, int64_t count, LeafCode code) {
  if (code == LeafCode::Best && HasAvx512()) return ReduceTwoByteOnAvx512(records, count);
  return ReduceTwoByteLanes(records, count);
}

namespace {

// kWidth leaves side by side, one in each lane: 64-bit lanes of doubles and
// of integers (comparisons give all-ones lanes where true). Four lanes where
// the processor has AVX2, two (SSE2) otherwise.
template <int kWidth>
struct LaneTypes;
template <>
struct LaneTypes<2> {
  using D = double __attribute__((vector_size(16)));
  using I = int64_t __attribute__((vector_size(16)));
  using U = uint64_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<4> {
  using D = double __attribute__((vector_size(32)));
  using I = int64_t __attribute__((vector_size(32)));
  using U = uint64_t __attribute__((vector_size(32)));
};
template <>
struct LaneTypes<8> {
  using D = double __attribute__((vector_size(64)));
  using I = int64_t __attribute__((vector_size(64)));
  using U = uint64_t __attribute__((vector_size(64)));
};
template <int kWidth>
using LanesD = typename LaneTypes<kWidth>::D;
template <int kWidth>
using LanesI = typename LaneTypes<kWidth>::I;
template <int kWidth>
using LanesU = typename LaneTypes<kWidth>::U;

// A vector of lanes made from lane(0), lane(1), ... in registers.
template <class Lanes, class Lane, std::size_t... kIs>
[[gnu::always_inline]] inline Lanes MakeLanes(Lane lane, std::index_sequence<kIs...>) {
  return Lanes{lane(static_cast<int>(kIs))...};
}
template <class Lanes, int kWidth, class Lane>
[[gnu::always_inline]] inline Lanes MakeLanes(Lane lane) {
  return MakeLanes<Lanes>(lane, std::make_index_sequence<kWidth>());
}

template <class T>
T Load(const std::byte* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// One stored record of each leaf of a group: its value as the decoder gives
// a value (scaled where the decoder scales), the marks of its stored value
// (IsStoredNA and the rest, lane by lane) and, of events, its ticks. A group
// of one leaf reads it into every lane.
template <int kWidth>
struct StoredLanes {
  LanesD<kWidth> value;
  LanesI<kWidth> na, gated;
  LanesI<kWidth> ticks;
};

template <RecordKind kKind, int kWidth, int kLanes>
[[gnu::always_inline]] inline StoredLanes<kWidth> ReadLanes(const SampleDecoder& decoder,
                                                            const std::byte* record,
                                                            int64_t stride) {
  using D = LanesD<kWidth>;
  using I = LanesI<kWidth>;
  const auto at = [&](int g) { return record + (kLanes == 1 ? 0 : g * stride); };
  StoredLanes<kWidth> out{};
  if constexpr (kKind == RecordKind::Periodic8 || kKind == RecordKind::Event16) {
    const auto bits =
        MakeLanes<LanesU<kWidth>, kWidth>([&](int g) { return Load<uint64_t>(at(g)); });
    out.value = std::bit_cast<D>(bits);
    out.na = IsStoredNABits(bits);
    out.gated = IsStoredGatedBits(bits);
    if constexpr (kKind == RecordKind::Event16) {
      out.ticks = MakeLanes<I, kWidth>([&](int g) { return Load<int64_t>(at(g) + 8); });
    }
  } else {
    const auto raw = [&](int g) -> int32_t {
      if constexpr (kKind == RecordKind::Periodic2) {
        return Load<int16_t>(at(g));
      } else {
        return Load<int32_t>(at(g));
      }
    };
    const auto raws = MakeLanes<I, kWidth>([&](int g) { return int64_t{raw(g)}; });
    out.value = MakeLanes<D, kWidth>([&](int g) { return decoder.ValueOfRaw(raw(g)); });
    out.na = IsStoredNA(raws);
    out.gated = IsStoredGated(raws);
    if constexpr (kKind == RecordKind::Event12) {
      out.ticks =
          MakeLanes<I, kWidth>([&](int g) { return EventTicks(Load<EventSample12>(at(g))); });
    }
  }
  return out;
}

// The records of kWidth leaves from words[w], word w of every leaf (as the
// transposed reads below give them): a record of one or two words each.
template <RecordKind kKind, int kWidth>
[[gnu::always_inline]] inline void RecordsOfWords(const LanesU<kWidth>* words,
                                                  StoredLanes<kWidth>* out) {
  constexpr int kWords = RecordSizeOf(kKind) / 8;
  for (int k = 0; k < kWidth / kWords; ++k) {
    const LanesU<kWidth> bits = words[k * kWords];
    out[k].value = std::bit_cast<LanesD<kWidth>>(bits);
    out[k].na = IsStoredNABits(bits);
    out[k].gated = IsStoredGatedBits(bits);
    if constexpr (kKind == RecordKind::Event16) {
      out[k].ticks = std::bit_cast<LanesI<kWidth>>(words[k * kWords + 1]);
    }
  }
}

// 32 bytes from each of four leaves (`stride` apart) at `record`, as the
// records they hold (two of 16-byte events, four of 8-byte values), each a
// vector of that record of every leaf: the same lanes ReadLanes gives, from
// four loads and eight shuffles instead of a load and an insert per lane.
template <RecordKind kKind>
[[gnu::always_inline]] inline void ReadFourTransposed(const std::byte* record, int64_t stride,
                                                      StoredLanes<4>* out) {
  using U = LanesU<4>;
  const U a = Load<U>(record), b = Load<U>(record + stride);
  const U c = Load<U>(record + 2 * stride), d = Load<U>(record + 3 * stride);
  // Words 0 and 2, and 1 and 3, of a and b (and of c and d) side by side.
  const U evenAB = __builtin_shufflevector(a, b, 0, 4, 2, 6);
  const U oddAB = __builtin_shufflevector(a, b, 1, 5, 3, 7);
  const U evenCD = __builtin_shufflevector(c, d, 0, 4, 2, 6);
  const U oddCD = __builtin_shufflevector(c, d, 1, 5, 3, 7);
  // words[w]: word w of every leaf.
  const U words[4] = {__builtin_shufflevector(evenAB, evenCD, 0, 1, 4, 5),
                      __builtin_shufflevector(oddAB, oddCD, 0, 1, 4, 5),
                      __builtin_shufflevector(evenAB, evenCD, 2, 3, 6, 7),
                      __builtin_shufflevector(oddAB, oddCD, 2, 3, 6, 7)};
  RecordsOfWords<kKind, 4>(words, out);
}

// 64 bytes from each of eight leaves (`stride` apart) at `record`, as the
// records they hold (four of 16-byte events, eight of 8-byte values), each a
// vector of that record of every leaf: ReadFourTransposed's lanes for eight
// leaves, from eight loads and 24 shuffles.
template <RecordKind kKind>
[[gnu::always_inline]] inline void ReadEightTransposed(const std::byte* record, int64_t stride,
                                                       StoredLanes<8>* out) {
  using U = LanesU<8>;
  U r[8];
  for (int g = 0; g < 8; ++g) r[g] = Load<U>(record + g * stride);
  // Three rounds, each swapping blocks of 1, 2 and 4 words between pairs of
  // vectors: after them, vector w holds word w of every leaf.
  U a[8], b[8];
  for (int g = 0; g < 8; g += 2) {
    a[g] = __builtin_shufflevector(r[g], r[g + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    a[g + 1] = __builtin_shufflevector(r[g], r[g + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  }
  for (int g = 0; g < 8; g += 4) {
    for (int k = 0; k < 2; ++k) {
      b[g + k] = __builtin_shufflevector(a[g + k], a[g + k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
      b[g + k + 2] = __builtin_shufflevector(a[g + k], a[g + k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    }
  }
  U words[8];
  for (int k = 0; k < 4; ++k) {
    words[k] = __builtin_shufflevector(b[k], b[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    words[k + 4] = __builtin_shufflevector(b[k], b[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
  RecordsOfWords<kKind, 8>(words, out);
}

// kLanes (1 or kWidth) leaves of `count` records side by side. Every step is
// a select or a masked add lane by lane, so each leaf's numbers are those of
// its samples taken one by one in file order (its sum too), while the leaves'
// chains overlap.
template <RecordKind kKind, int kWidth, int kLanes>
[[gnu::always_inline]] inline void ReduceGroup(const SampleDecoder& decoder,
                                               const std::byte* records, int64_t count,
                                               StoredLeafStats* out) {
  using D = LanesD<kWidth>;
  using I = LanesI<kWidth>;
  const auto splatI = [](int64_t v) { return MakeLanes<I, kWidth>([v](int) { return v; }); };
  const auto splatD = [](double v) { return MakeLanes<D, kWidth>([v](int) { return v; }); };
  constexpr int64_t kSize = RecordSizeOf(kKind);
  constexpr bool kEvent = IsEventKind(kKind);
  const int64_t stride = count * kSize;
  I na{}, gated{}, nonFinite{};
  D least = splatD(std::numeric_limits<double>::infinity());
  D greatest = -least;
  D sum{};
  I firstAt = splatI(-1), lastAt = splatI(-1);
  D firstValue{}, lastValue{};
  I tMin = splatI(std::numeric_limits<int64_t>::max());
  I tMax = splatI(std::numeric_limits<int64_t>::min());
  I firstTicks = tMin, lastTicks = tMax;
  // Record j of every leaf of the group, taken in.
  const auto take = [&](const StoredLanes<kWidth>& r, int64_t j) __attribute__((always_inline)) {
    const D v = r.value;
    // v - v is 0 exactly for a finite v (NaN for NaN and for either infinity).
    const I finite = (v - v) == splatD(0.0);
    const I okStatus = ~(r.na | r.gated);
    const I ok = okStatus & finite;
    na -= r.na;
    gated -= r.gated;
    nonFinite -= okStatus & ~finite;
    least = (ok & (v < least)) ? v : least;
    greatest = (ok & (v > greatest)) ? v : greatest;
    sum += std::bit_cast<D>(std::bit_cast<I>(v) & ok);  // +0 where not ok
    if constexpr (kEvent) {
      const I t = r.ticks;
      tMin = t < tMin ? t : tMin;
      tMax = t > tMax ? t : tMax;
      const I earlier = ok & (t < firstTicks);
      firstTicks = earlier ? t : firstTicks;
      firstValue = earlier ? v : firstValue;
      const I later = ok & (t >= lastTicks);
      lastTicks = later ? t : lastTicks;
      lastValue = later ? v : lastValue;
    } else {
      const I firstOne = ok & (firstAt < 0);
      firstAt = firstOne ? splatI(j) : firstAt;
      firstValue = firstOne ? v : firstValue;
      lastAt = ok ? splatI(j) : lastAt;
      lastValue = ok ? v : lastValue;
    }
  };
  int64_t j = 0;
  if constexpr (kLanes == kWidth && kWidth >= 4 && kSize % 8 == 0) {
    // 8 * kWidth bytes of each leaf at a time (with four lanes, two 16-byte
    // or four 8-byte records), turned into vectors of one record of each leaf.
    constexpr int64_t kRecords = 8 * kWidth / kSize;
    for (; j + kRecords <= count; j += kRecords) {
      StoredLanes<kWidth> r[kRecords];
      if constexpr (kWidth == 8) {
        ReadEightTransposed<kKind>(records + j * kSize, stride, r);
      } else {
        ReadFourTransposed<kKind>(records + j * kSize, stride, r);
      }
      for (int64_t k = 0; k < kRecords; ++k) take(r[k], j + k);
    }
  }
  for (; j < count; ++j)
    take(ReadLanes<kKind, kWidth, kLanes>(decoder, records + j * kSize, stride), j);
  for (int g = 0; g < kLanes; ++g) {
    StoredLeafStats& s = out[g];
    s.na = na[g];
    s.gated = gated[g];
    s.nonFinite = nonFinite[g];
    s.valid = count - s.na - s.gated - s.nonFinite;
    s.least = least[g];
    s.greatest = greatest[g];
    s.sum = sum[g];
    s.firstAt = firstAt[g];
    s.lastAt = lastAt[g];
    s.firstValue = firstValue[g];
    s.lastValue = lastValue[g];
    s.firstTicks = firstTicks[g];
    s.lastTicks = lastTicks[g];
    s.tMin = tMin[g];
    s.tMax = tMax[g];
  }
}

template <RecordKind kKind, int kWidth>
[[gnu::always_inline]] inline void ReduceLeavesOf(const SampleDecoder& decoder,
                                                  const std::byte* records, int64_t count,
                                                  int64_t leaves, StoredLeafStats* out) {
  const int64_t leafBytes = count * RecordSizeOf(kKind);
  int64_t i = 0;
  for (; i + kWidth <= leaves; i += kWidth) {
    ReduceGroup<kKind, kWidth, kWidth>(decoder, records + i * leafBytes, count, out + i);
  }
  for (; i < leaves; ++i) {
    ReduceGroup<kKind, kWidth, 1>(decoder, records + i * leafBytes, count, out + i);
  }
}

template <int kWidth>
[[gnu::always_inline]] inline void ReduceAnyKind(const SampleDecoder& decoder,
                                                 const std::byte* records, int64_t count,
                                                 int64_t leaves, StoredLeafStats* out) {
  switch (decoder.Kind()) {
    case RecordKind::Periodic2:
      return ReduceLeavesOf<RecordKind::Periodic2, kWidth>(decoder, records, count, leaves, out);
    case RecordKind::Periodic8:
      return ReduceLeavesOf<RecordKind::Periodic8, kWidth>(decoder, records, count, leaves, out);
    case RecordKind::Event12:
      return ReduceLeavesOf<RecordKind::Event12, kWidth>(decoder, records, count, leaves, out);
    case RecordKind::Event16:
      return ReduceLeavesOf<RecordKind::Event16, kWidth>(decoder, records, count, leaves, out);
    case RecordKind::None:
      break;
  }
}

__attribute__((target("avx2"))) void ReduceOnAvx2(const SampleDecoder& decoder,
                                                  const std::byte* records, int64_t count,
                                                  int64_t leaves, StoredLeafStats* out) {
  ReduceAnyKind<4>(decoder, records, count, leaves, out);
}

__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) void ReduceOnAvx512(
    const SampleDecoder& decoder, const std::byte* records, int64_t count, int64_t leaves,
    StoredLeafStats* out) {
  ReduceAnyKind<8>(decoder, records, count, leaves, out);
}

void ReduceOnBaseline(const SampleDecoder& decoder, const std::byte* records, int64_t count,
                      int64_t leaves, StoredLeafStats* out) {
  ReduceAnyKind<2>(decoder, records, count, leaves, out);
}

}  // namespace

bool LeafReductionHasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

void ReduceStoredLeaves(const SampleDecoder& decoder, const std::byte* records, int64_t count,
                        int64_t leaves, StoredLeafStats* out, LeafCode code) {
  // Eight lanes pay for events; periodic 8-byte values, eight records to a
  // leaf's 64 bytes, need more registers than there are and run slower so.
  if (code == LeafCode::Best && HasAvx512() && IsEventKind(decoder.Kind())) {
    ReduceOnAvx512(decoder, records, count, leaves, out);
  } else if (code != LeafCode::Baseline && LeafReductionHasAvx2()) {
    ReduceOnAvx2(decoder, records, count, leaves, out);
  } else {
    ReduceOnBaseline(decoder, records, count, leaves, out);
  }
}

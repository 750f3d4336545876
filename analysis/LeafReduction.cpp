#include "LeafReduction.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "SampleValues.h"

namespace {

// Eight 16-bit lanes (one SSE2 register), and four 32-bit ones.
using Lanes16 = int16_t __attribute__((vector_size(16)));
using Lanes32 = int32_t __attribute__((vector_size(16)));
constexpr int64_t kLanes = 8;
// Blocks of values whose per-lane counts stay within 16 bits.
constexpr int64_t kBlock = 8 * 1024;

int16_t StoredAt(const std::byte* records, int64_t j) {
  int16_t raw;
  std::memcpy(&raw, records + 2 * j, 2);
  return raw;
}

Lanes16 Splat(int16_t v) { return Lanes16{v, v, v, v, v, v, v, v}; }

}  // namespace

// Eight values at a time: the marks found by comparing with the NA and GATED
// values (IsStoredNA, IsStoredGated, lane by lane), counted by subtracting the
// all-ones lanes of the comparison, and replaced by a value that cannot win
// the least or greatest, or by 0 in the sum; the rest one by one.
RawLeafStats ReduceTwoByteValues(const std::byte* records, int64_t count) {
  RawLeafStats out;
  const Lanes16 naValue = Splat(static_cast<int16_t>(kNaValue));
  const Lanes16 gatedValue = Splat(static_cast<int16_t>(kGatedValue));
  const Lanes16 top = Splat(std::numeric_limits<int16_t>::max());
  const Lanes16 bottom = Splat(std::numeric_limits<int16_t>::min());
  Lanes16 least = top, greatest = bottom;
  Lanes32 sum = {0, 0, 0, 0};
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
  for (int64_t lane = 0; lane < 4; ++lane) out.sum += sum[lane];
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

// WriteDoubleTexts: the standard texts of a block of values. With AVX2 and
// FMA four values at a time are scaled to their 15 digits in double
// arithmetic and split into digits in vector registers; each text is then
// laid out as WriteDoubleText lays it out. Values the vector steps cannot
// settle take WriteDoubleText itself.

#include <bit>
#include <cmath>
#include <cstring>

#include "DoubleText.h"
#include "DoubleTextInline.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KORVANE_TEXT_VECTORS 1
// GCC 12's AVX-512 intrinsics start their results from a vector initialised
// with itself ("undefined"), which -Wmaybe-uninitialized takes for a read of
// an uninitialised value wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace {

using double_text::Chars16;
using double_text::Wide;

uint8_t WriteOne(char* text, double x) {
  return static_cast<uint8_t>(WriteDoubleTextInline(text, x) - text);
}

void WriteTextsOneByOne(const double* values, std::size_t count, DoubleTextSlot* texts,
                        uint8_t* lengths) {
  // The digits of every value first, each apart from the others, then the
  // texts (see DoubleDigits).
  constexpr std::size_t kRun = 64;
  DoubleDigits digits[kRun];
  for (std::size_t done = 0; done < count; done += kRun) {
    const std::size_t run = std::min(kRun, count - done);
    for (std::size_t i = 0; i < run; ++i) MakeDoubleDigits(values[done + i], digits[i]);
    for (std::size_t i = 0; i < run; ++i) {
      char* text = texts[done + i];
      lengths[done + i] =
          static_cast<uint8_t>(WriteDoubleDigits(text, values[done + i], digits[i]) - text);
    }
  }
}

#ifdef KORVANE_TEXT_VECTORS

// The digits of a block of values, made in passes over the whole block so
// that each pass is a short chain of steps per four values (the processor
// overlaps many of them) and no value waits on a store just made.
constexpr std::size_t kVectorBlock = 256;
struct BlockDigits {
  alignas(64) double rounded[kVectorBlock];       // the 15 digits as a whole number
  alignas(64) int64_t exponent[kVectorBlock];     // the decimal exponent of the first
  alignas(64) char digits[kVectorBlock][16];      // the 15 digits and a "0"
  alignas(64) int64_t significant[kVectorBlock];  // digits up to the last not 0
  alignas(64) int64_t sign[kVectorBlock];         // 1 for a negative value
  alignas(64) int64_t plainLength[kVectorBlock];  // the text's for exponents 0 to 14
  uint8_t settled[kVectorBlock / 4];              // per four values, a bit each
};

// 10^j for the 64-bit lanes' j (0 to 22; any j up to 31 reads a table): 10^(j
// % 8) from two registers of four by permutes, times 10^(8 * (j / 8)), the
// product of two exact powers being exact. A table lookup by lane this way
// takes a few steps where a gather waits for four loads one by one.
__attribute__((target("avx2"))) inline __m256i LaneIndex(__m256i j) {
  // Lane j of four doubles as the 32-bit halves 2j and 2j + 1 (taken mod 8).
  const __m256i twice = _mm256_slli_epi64(j, 1);
  return _mm256_or_si256(twice,
                         _mm256_slli_epi64(_mm256_add_epi64(twice, _mm256_set1_epi64x(1)), 32));
}
__attribute__((target("avx2"))) inline __m256d PowerOfTen(__m256i j) {
  const __m256i low = _mm256_castpd_si256(_mm256_setr_pd(1e0, 1e1, 1e2, 1e3));
  const __m256i high = _mm256_castpd_si256(_mm256_setr_pd(1e4, 1e5, 1e6, 1e7));
  const __m256i eights = _mm256_castpd_si256(_mm256_setr_pd(1e0, 1e8, 1e16, 1e0));
  const __m256i within = LaneIndex(j);
  const __m256d unit =
      _mm256_blendv_pd(_mm256_castsi256_pd(_mm256_permutevar8x32_epi32(low, within)),
                       _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(high, within)),
                       _mm256_castsi256_pd(_mm256_slli_epi64(j, 61)));  // bit 2 of j
  const __m256i group = LaneIndex(_mm256_srli_epi64(j, 3));
  return _mm256_mul_pd(unit, _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(eights, group)));
}

// v (below 10^8, in each 64-bit lane) as eight digits' values, the first in
// the lowest byte: v / 10^4 and v % 10^4 in 32-bit halves, each of those
// split by 100 into 16-bit quarters, each of those by 10 into bytes. The
// divisions are multiplications by rounded-up reciprocals, exact for these
// ranges; a quotient q and remainder x - d q placed above it are x shifted up
// plus q (1 - d 2^s), one multiplication.
__attribute__((target("avx2"))) inline __m256i EightDigits(__m256i v) {
  const __m256i top = _mm256_srli_epi64(_mm256_mul_epu32(v, _mm256_set1_epi64x(109951163)), 40);
  const __m256i bottom = _mm256_sub_epi64(v, _mm256_mul_epu32(top, _mm256_set1_epi64x(10000)));
  const __m256i halves = _mm256_or_si256(top, _mm256_slli_epi64(bottom, 32));
  const __m256i hundreds =
      _mm256_srli_epi32(_mm256_mullo_epi32(halves, _mm256_set1_epi32(10486)), 20);
  const __m256i quarters =
      _mm256_add_epi32(_mm256_slli_epi32(halves, 16),
                       _mm256_mullo_epi32(hundreds, _mm256_set1_epi32(1 - 100 * 65536)));
  const __m256i tens = _mm256_srli_epi16(_mm256_mullo_epi16(quarters, _mm256_set1_epi16(103)), 10);
  return _mm256_add_epi16(_mm256_slli_epi16(quarters, 8),
                          _mm256_mullo_epi16(tens, _mm256_set1_epi16(1 - 10 * 256)));
}

// The 15 digits of |x| for four values: a = |x| times 10^k (k = 14 - e, e the
// decimal exponent of a) is p + err exactly, p the rounded product and err
// its rounding error (a fused multiply-subtract). p lies from 10^14 to 10^15,
// where a double is exact to 1/64 or finer, so p's nearest whole number r is
// a's nearest unless p is on a half: then err decides, and p on a half with
// no error is an exact tie, rounded to the even neighbour as the exact
// rounding of SignificantDigits does. Taken for 10^-8 <= a < 10^15 (10^k
// exact); other lanes are marked as not settled.
__attribute__((target("avx2,fma"))) inline void RoundFour(const double* values, BlockDigits& out,
                                                          std::size_t at) {
  const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_loadu_pd(values + at));
  const __m256i biased = _mm256_srli_epi64(_mm256_castpd_si256(a), 52);
  // floor((biased - 1023) * log10(2)) + 512, kept positive for the logical
  // shift: the decimal exponent of a or one less.
  const __m256i ePlus = _mm256_srli_epi64(
      _mm256_add_epi64(_mm256_mul_epu32(biased, _mm256_set1_epi64x(78913)),
                       _mm256_set1_epi64x(int64_t{512} * 262144 - int64_t{1023} * 78913)),
      18);
  const __m256i k = _mm256_sub_epi64(_mm256_set1_epi64x(526), ePlus);
  const __m256i five = _mm256_set1_epi64x(31);
  const __m256d powerK = PowerOfTen(_mm256_and_si256(k, five));
  // 10^(k - 1), exact: the quotient is a double and division rounds
  // correctly (for k = 0 it is not used).
  const __m256d powerBelow = _mm256_div_pd(powerK, _mm256_set1_pd(10.0));
  const __m256d end = _mm256_set1_pd(1e15);
  // Where a times 10^k reaches 10^15, e was one short: one power less.
  const __m256d over = _mm256_cmp_pd(_mm256_mul_pd(a, powerK), end, _CMP_GE_OQ);
  const __m256d power = _mm256_blendv_pd(powerK, powerBelow, over);
  __m256i exponent = _mm256_sub_epi64(ePlus, _mm256_castpd_si256(over));  // a mask is -1
  const __m256d p = _mm256_mul_pd(a, power);
  const __m256d err = _mm256_fmsub_pd(a, power, p);
  __m256d r = _mm256_round_pd(p, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d off = _mm256_sub_pd(p, r);  // exact
  const __m256d zero = _mm256_setzero_pd();
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d up =
      _mm256_and_pd(_mm256_cmp_pd(off, half, _CMP_EQ_OQ), _mm256_cmp_pd(err, zero, _CMP_GT_OQ));
  const __m256d down = _mm256_and_pd(_mm256_cmp_pd(off, _mm256_set1_pd(-0.5), _CMP_EQ_OQ),
                                     _mm256_cmp_pd(err, zero, _CMP_LT_OQ));
  r = _mm256_sub_pd(_mm256_add_pd(r, _mm256_and_pd(up, one)), _mm256_and_pd(down, one));
  // Rounded up into the next decade: 10^14, one exponent more.
  const __m256d carry = _mm256_cmp_pd(r, end, _CMP_GE_OQ);
  r = _mm256_blendv_pd(r, _mm256_set1_pd(1e14), carry);
  exponent = _mm256_sub_epi64(exponent, _mm256_castpd_si256(carry));
  // Settled: 10^-8 <= a (k at most 22, which also turns away zero and
  // subnormals) and a < 10^15 (which turns away NaN too).
  const __m256i smallK = _mm256_cmpgt_epi64(_mm256_set1_epi64x(23), k);
  const __m256d settled =
      _mm256_and_pd(_mm256_castsi256_pd(smallK), _mm256_cmp_pd(a, end, _CMP_LT_OQ));
  out.settled[at / 4] = static_cast<uint8_t>(_mm256_movemask_pd(settled));
  _mm256_store_pd(out.rounded + at, r);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.exponent + at),
                     _mm256_sub_epi64(exponent, _mm256_set1_epi64x(512)));
}

// The 15 digit characters of four rounded values, each followed by a "0":
// r = high * 10^8 + low, high from a rounded quotient set right by the
// remainder's sign and size. A lane that is not settled may hold anything; its
// digits are not used.
// How many of the bytes of each 64-bit lane up to its last that is not 0,
// 0 for a lane of zeros: the lane's bytes made 1 or 0, each 1 spread to the
// bytes below it, and those counted.
__attribute__((target("avx2"))) inline __m256i BytesUpToLastNonZero(__m256i digits) {
  __m256i spread = _mm256_min_epu8(digits, _mm256_set1_epi8(1));
  spread = _mm256_or_si256(spread, _mm256_srli_epi64(spread, 8));
  spread = _mm256_or_si256(spread, _mm256_srli_epi64(spread, 16));
  spread = _mm256_or_si256(spread, _mm256_srli_epi64(spread, 32));
  return _mm256_sad_epu8(spread, _mm256_setzero_si256());
}

__attribute__((target("avx2,fma"))) inline void DigitsOfFour(const double* values, BlockDigits& out,
                                                             std::size_t at) {
  const __m256d r = _mm256_load_pd(out.rounded + at);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d unit = _mm256_set1_pd(1e8);
  __m256d high = _mm256_floor_pd(_mm256_mul_pd(r, _mm256_set1_pd(1e-8)));
  __m256d low = _mm256_fnmadd_pd(high, unit, r);
  const __m256d under = _mm256_cmp_pd(low, zero, _CMP_LT_OQ);
  const __m256d beyond = _mm256_cmp_pd(low, unit, _CMP_GE_OQ);
  high = _mm256_add_pd(high, _mm256_sub_pd(_mm256_and_pd(beyond, one), _mm256_and_pd(under, one)));
  low = _mm256_add_pd(low, _mm256_sub_pd(_mm256_and_pd(under, unit), _mm256_and_pd(beyond, unit)));
  // high < 10^7: its eight digits start with a 0, which the byte shift drops.
  const __m256i first = EightDigits(_mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(high)));
  const __m256i last = EightDigits(_mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(low)));
  const __m256i zeros = _mm256_set1_epi8('0');
  // Lanes [value 0 | value 2] and [value 1 | value 3], 16 characters each.
  const __m256i even =
      _mm256_add_epi8(_mm256_srli_si256(_mm256_unpacklo_epi64(first, last), 1), zeros);
  const __m256i odd =
      _mm256_add_epi8(_mm256_srli_si256(_mm256_unpackhi_epi64(first, last), 1), zeros);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.digits[at]),
                     _mm256_permute2x128_si256(even, odd, 0x20));
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.digits[at + 2]),
                     _mm256_permute2x128_si256(even, odd, 0x31));
  // The significant digits: up to the last not 0 of the last eight, or of
  // the first seven (after their leading 0) when the last eight are all 0.
  const __m256i inLast = BytesUpToLastNonZero(last);
  const __m256i significant =
      _mm256_blendv_epi8(_mm256_sub_epi64(BytesUpToLastNonZero(first), _mm256_set1_epi64x(1)),
                         _mm256_add_epi64(inLast, _mm256_set1_epi64x(7)),
                         _mm256_cmpgt_epi64(inLast, _mm256_setzero_si256()));
  // A plain text of exponent e: the first e + 1 digits, and a point and the
  // rest when digits are left; a "-" before it.
  const __m256i sign =
      _mm256_srli_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + at)), 63);
  const __m256i whole =
      _mm256_add_epi64(_mm256_load_si256(reinterpret_cast<const __m256i*>(out.exponent + at)),
                       _mm256_set1_epi64x(1));
  const __m256i plain =
      _mm256_blendv_epi8(whole, _mm256_add_epi64(significant, _mm256_set1_epi64x(1)),
                         _mm256_cmpgt_epi64(significant, whole));
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.significant + at), significant);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.sign + at), sign);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.plainLength + at),
                     _mm256_add_epi64(plain, sign));
}

// For the plain texts of exponents 0 to 14: the 15 digits with a point after
// the first e + 1, by one shuffle of the digits and the point put in. With no
// digit left after the whole part the text ends before the point.
struct PointShuffles {
  alignas(16) uint8_t take[15][16];
  alignas(16) char point[15][16];
};
constexpr PointShuffles kPointShuffles = [] {
  PointShuffles s{};
  for (int e = 0; e < 15; ++e) {
    for (int i = 0; i < 16; ++i) {
      s.take[e][i] = static_cast<uint8_t>(i <= e ? i : i == e + 1 ? 0x80 : i - 1);
      s.point[e][i] = i == e + 1 ? kDecimalSeparator : '\0';
    }
  }
  return s;
}();

// Lays out the texts of values 0 .. whole - 1 of a block (every lane, settled
// or not: the digits and exponent of one that is not are harmless), then
// writes the others and the rest up to `run` one by one.
__attribute__((target("avx2"), always_inline)) inline void LayOutBlock(
    const double* values, const BlockDigits& block, std::size_t whole, std::size_t run,
    DoubleTextSlot* texts, uint8_t* lengths) {
  for (std::size_t i = 0; i < whole; ++i) {
    const auto e = static_cast<int>(block.exponent[i]);
    char* text = texts[i];
    text[0] = '-';
    char* p = text + block.sign[i];
    if (static_cast<unsigned>(e) <= 14) {
      const __m128i digits = _mm_load_si128(reinterpret_cast<const __m128i*>(block.digits[i]));
      const __m128i laidOut = _mm_or_si128(
          _mm_shuffle_epi8(
              digits, _mm_load_si128(reinterpret_cast<const __m128i*>(kPointShuffles.take[e]))),
          _mm_load_si128(reinterpret_cast<const __m128i*>(kPointShuffles.point[e])));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), laidOut);
      lengths[i] = static_cast<uint8_t>(block.plainLength[i]);
    } else {
      Wide chars;
      std::memcpy(&chars, block.digits[i], 16);
      const char* end =
          double_text::LayOutDigits(p, {chars}, static_cast<int>(block.significant[i]), e);
      lengths[i] = static_cast<uint8_t>(end - text);
    }
  }
  for (std::size_t group = 0; group < whole / 4; ++group) {
    if (block.settled[group] == 0xF) continue;
    for (std::size_t i = 4 * group; i < 4 * group + 4; ++i) {
      if (!(block.settled[group] >> (i % 4) & 1)) lengths[i] = WriteOne(texts[i], values[i]);
    }
  }
  for (std::size_t i = whole; i < run; ++i) lengths[i] = WriteOne(texts[i], values[i]);
}

__attribute__((target("avx2,fma,bmi,bmi2"))) void WriteTextsOnAvx2(const double* values,
                                                                   std::size_t count,
                                                                   DoubleTextSlot* texts,
                                                                   uint8_t* lengths) {
  BlockDigits block;
  for (std::size_t done = 0; done < count; done += kVectorBlock) {
    const std::size_t run = std::min(kVectorBlock, count - done);
    const std::size_t whole = run / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) RoundFour(values + done, block, i);
    for (std::size_t i = 0; i < whole; i += 4) DigitsOfFour(values + done, block, i);
    LayOutBlock(values + done, block, whole, run, texts + done, lengths + done);
  }
}

// The same steps on eight values at a time in 512-bit registers, the lanes'
// choices as mask registers.
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma"))) inline __m512i
EightDigitsOfEight(__m512i v) {
  const __m512i top = _mm512_srli_epi64(_mm512_mul_epu32(v, _mm512_set1_epi64(109951163)), 40);
  const __m512i bottom = _mm512_sub_epi64(v, _mm512_mul_epu32(top, _mm512_set1_epi64(10000)));
  const __m512i halves = _mm512_or_si512(top, _mm512_slli_epi64(bottom, 32));
  const __m512i hundreds =
      _mm512_srli_epi32(_mm512_mullo_epi32(halves, _mm512_set1_epi32(10486)), 20);
  const __m512i quarters =
      _mm512_add_epi32(_mm512_slli_epi32(halves, 16),
                       _mm512_mullo_epi32(hundreds, _mm512_set1_epi32(1 - 100 * 65536)));
  const __m512i tens = _mm512_srli_epi16(_mm512_mullo_epi16(quarters, _mm512_set1_epi16(103)), 10);
  return _mm512_add_epi16(_mm512_slli_epi16(quarters, 8),
                          _mm512_mullo_epi16(tens, _mm512_set1_epi16(1 - 10 * 256)));
}

__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma"))) inline __m512i
BytesUpToLastNonZeroOfEight(__m512i digits) {
  __m512i spread = _mm512_min_epu8(digits, _mm512_set1_epi8(1));
  spread = _mm512_or_si512(spread, _mm512_srli_epi64(spread, 8));
  spread = _mm512_or_si512(spread, _mm512_srli_epi64(spread, 16));
  spread = _mm512_or_si512(spread, _mm512_srli_epi64(spread, 32));
  return _mm512_sad_epu8(spread, _mm512_setzero_si512());
}

// RoundFour for eight values; 10^k as 10^(k % 16) from two registers of
// eight, times 10^16 from k = 16 on.
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma"))) inline void RoundEight(
    const double* values, BlockDigits& out, std::size_t at) {
  const __m512d a = _mm512_abs_pd(_mm512_loadu_pd(values + at));
  const __m512i biased = _mm512_srli_epi64(_mm512_castpd_si512(a), 52);
  const __m512i ePlus = _mm512_srli_epi64(
      _mm512_add_epi64(_mm512_mul_epu32(biased, _mm512_set1_epi64(78913)),
                       _mm512_set1_epi64(int64_t{512} * 262144 - int64_t{1023} * 78913)),
      18);
  const __m512i k = _mm512_sub_epi64(_mm512_set1_epi64(526), ePlus);
  const __m512d low = _mm512_setr_pd(1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7);
  const __m512d high = _mm512_setr_pd(1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15);
  const __m512d unit = _mm512_permutex2var_pd(low, k, high);  // index k % 16
  const __m512d powerK = _mm512_mask_mul_pd(unit, _mm512_test_epi64_mask(k, _mm512_set1_epi64(16)),
                                            unit, _mm512_set1_pd(1e16));
  const __m512d powerBelow = _mm512_div_pd(powerK, _mm512_set1_pd(10.0));
  const __m512d end = _mm512_set1_pd(1e15);
  const __mmask8 over = _mm512_cmp_pd_mask(_mm512_mul_pd(a, powerK), end, _CMP_GE_OQ);
  const __m512d power = _mm512_mask_mov_pd(powerK, over, powerBelow);
  const __m512i one64 = _mm512_set1_epi64(1);
  __m512i exponent = _mm512_mask_add_epi64(ePlus, over, ePlus, one64);
  const __m512d p = _mm512_mul_pd(a, power);
  const __m512d err = _mm512_fmsub_pd(a, power, p);
  __m512d r = _mm512_roundscale_pd(p, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m512d off = _mm512_sub_pd(p, r);
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  const __mmask8 up = _mm512_cmp_pd_mask(off, _mm512_set1_pd(0.5), _CMP_EQ_OQ) &
                      _mm512_cmp_pd_mask(err, zero, _CMP_GT_OQ);
  const __mmask8 down = _mm512_cmp_pd_mask(off, _mm512_set1_pd(-0.5), _CMP_EQ_OQ) &
                        _mm512_cmp_pd_mask(err, zero, _CMP_LT_OQ);
  r = _mm512_mask_add_pd(r, up, r, one);
  r = _mm512_mask_sub_pd(r, down, r, one);
  const __mmask8 carry = _mm512_cmp_pd_mask(r, end, _CMP_GE_OQ);
  r = _mm512_mask_mov_pd(r, carry, _mm512_set1_pd(1e14));
  exponent = _mm512_mask_add_epi64(exponent, carry, exponent, one64);
  const __mmask8 settled =
      _mm512_cmplt_epi64_mask(k, _mm512_set1_epi64(23)) & _mm512_cmp_pd_mask(a, end, _CMP_LT_OQ);
  out.settled[at / 4] = static_cast<uint8_t>(settled & 0xF);
  out.settled[at / 4 + 1] = static_cast<uint8_t>(settled >> 4);
  _mm512_store_pd(out.rounded + at, r);
  _mm512_store_si512(out.exponent + at, _mm512_sub_epi64(exponent, _mm512_set1_epi64(512)));
}

// DigitsOfFour for eight values.
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma"))) inline void DigitsOfEight(
    const double* values, BlockDigits& out, std::size_t at) {
  const __m512d r = _mm512_load_pd(out.rounded + at);
  const __m512d unit = _mm512_set1_pd(1e8);
  __m512d high = _mm512_roundscale_pd(_mm512_mul_pd(r, _mm512_set1_pd(1e-8)),
                                      _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  __m512d low = _mm512_fnmadd_pd(high, unit, r);
  const __mmask8 under = _mm512_cmp_pd_mask(low, _mm512_setzero_pd(), _CMP_LT_OQ);
  const __mmask8 beyond = _mm512_cmp_pd_mask(low, unit, _CMP_GE_OQ);
  const __m512d one = _mm512_set1_pd(1.0);
  high = _mm512_mask_sub_pd(_mm512_mask_add_pd(high, beyond, high, one), under, high, one);
  low = _mm512_mask_add_pd(_mm512_mask_sub_pd(low, beyond, low, unit), under, low, unit);
  // Lanes that are not settled may hold anything; their digits are not used.
  const __m512i first = EightDigitsOfEight(_mm512_cvttpd_epu64(high));
  const __m512i last = EightDigitsOfEight(_mm512_cvttpd_epu64(low));
  const __m512i zeros = _mm512_set1_epi8('0');
  // Lanes [0 | 2 | 4 | 6] and [1 | 3 | 5 | 7], 16 characters each, then in order.
  const __m512i even =
      _mm512_add_epi8(_mm512_bsrli_epi128(_mm512_unpacklo_epi64(first, last), 1), zeros);
  const __m512i odd =
      _mm512_add_epi8(_mm512_bsrli_epi128(_mm512_unpackhi_epi64(first, last), 1), zeros);
  _mm512_store_si512(out.digits[at], _mm512_permutex2var_epi64(
                                         even, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), odd));
  _mm512_store_si512(
      out.digits[at + 4],
      _mm512_permutex2var_epi64(even, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), odd));
  const __m512i inLast = BytesUpToLastNonZeroOfEight(last);
  const __m512i one64 = _mm512_set1_epi64(1);
  const __m512i significant = _mm512_mask_mov_epi64(
      _mm512_sub_epi64(BytesUpToLastNonZeroOfEight(first), one64),
      _mm512_test_epi64_mask(inLast, inLast), _mm512_add_epi64(inLast, _mm512_set1_epi64(7)));
  const __m512i sign = _mm512_srli_epi64(_mm512_loadu_si512(values + at), 63);
  const __m512i whole = _mm512_add_epi64(_mm512_load_si512(out.exponent + at), one64);
  const __m512i plain =
      _mm512_mask_add_epi64(whole, _mm512_cmpgt_epi64_mask(significant, whole), significant, one64);
  _mm512_store_si512(out.significant + at, significant);
  _mm512_store_si512(out.sign + at, sign);
  _mm512_store_si512(out.plainLength + at, _mm512_add_epi64(plain, sign));
}

__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma,bmi,bmi2"))) void
WriteTextsOnAvx512(const double* values, std::size_t count, DoubleTextSlot* texts,
                   uint8_t* lengths) {
  BlockDigits block;
  for (std::size_t done = 0; done < count; done += kVectorBlock) {
    const std::size_t run = std::min(kVectorBlock, count - done);
    const std::size_t eights = run / 8 * 8;
    const std::size_t whole = run / 4 * 4;
    for (std::size_t i = 0; i < eights; i += 8) RoundEight(values + done, block, i);
    if (whole > eights) RoundFour(values + done, block, eights);
    for (std::size_t i = 0; i < eights; i += 8) DigitsOfEight(values + done, block, i);
    if (whole > eights) DigitsOfFour(values + done, block, eights);
    LayOutBlock(values + done, block, whole, run, texts + done, lengths + done);
  }
}

bool HasAvx2Texts() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                          __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return has;
}

bool HasAvx512Texts() {
  static const bool has = HasAvx2Texts() && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  return has;
}

#endif

}  // namespace

void WriteDoubleTexts(const double* values, std::size_t count, DoubleTextSlot* texts,
                      uint8_t* lengths, TextCode code) {
#ifdef KORVANE_TEXT_VECTORS
  if (code == TextCode::Best && HasAvx512Texts()) {
    return WriteTextsOnAvx512(values, count, texts, lengths);
  }
  if (code != TextCode::Baseline && HasAvx2Texts()) {
    return WriteTextsOnAvx2(values, count, texts, lengths);
  }
#endif
  (void)code;
  WriteTextsOneByOne(values, count, texts, lengths);
}

// The texts as the program wrote them before their writers were rebuilt on
// words of characters, kept unchanged as the reference the tests hold the
// new writers to, byte for byte: the 15-digit text of a double (scaling by a
// power of ten with fma, the shortest round-trip digits, then to_chars) and
// the raw time text. Not used by the product.

#include "PreviousTexts.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "DateTimeTools.h"
#include "Digits.h"
#include "DoubleText.h"
#include "StringTools.h"

namespace testsupport {
namespace {

DecimalDigits PreviousSignificantDigits(double x, int significant);

// The number of the 15 digits at `digits` left when trailing zeros are
// dropped (the first digit is not a zero). Eight digits at a time on
// little-endian machines: the last digit is the highest byte of the word.
int SignificantCount(const char* digits) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kZeros = 0x3030303030303030;
    uint64_t word;
    std::memcpy(&word, digits + 7, 8);
    if (word != kZeros) return 15 - std::countl_zero(word ^ kZeros) / 8;
    std::memcpy(&word, digits, 8);
    return 8 - std::countl_zero(word ^ kZeros) / 8;
  } else {
    int count = 15;
    while (count > 1 && digits[count - 1] == '0') --count;
    return count;
  }
}

// Writes the 15-digit integer n (10^14 to 10^15) into d as digits of decimal
// exponent `exponent`, trailing zeros dropped; 10^15 is a carry into the next
// decade.
void SetFifteenDigits(DecimalDigits& d, uint64_t n, int exponent) {
  if (n == 1'000'000'000'000'000) {
    d.Digits[0] = '1';
    d.Count = 1;
    d.Exponent = exponent + 1;
    return;
  }
  const auto high = static_cast<uint32_t>(n / 100'000'000);  // 7 digits
  const auto low = static_cast<uint32_t>(n % 100'000'000);   // 8 digits
  d.Digits[0] = static_cast<char>('0' + high / 1'000'000);
  const uint32_t rest = high % 1'000'000;
  WriteTwoDigits(d.Digits + 1, rest / 10'000);
  WriteFourDigits(d.Digits + 3, rest % 10'000);
  WriteFourDigits(d.Digits + 7, low / 10'000);
  WriteFourDigits(d.Digits + 11, low % 10'000);
  d.Count = SignificantCount(d.Digits);
  d.Exponent = exponent;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Fills d with the 15 significant digits of x for 10^-8 <= |x| < 2^63, the
// exact binary value rounded, or returns false (other magnitudes, and exact
// ties between two 15-digit values, which the exact path settles).
//
// With e the decimal exponent of x, the digits are x * 10^(14 - e) rounded to
// an integer. Below 10^15 the power is an exact double (10^0 to 10^22), and the
// product is exactly hi + lo with hi = x * p rounded and lo = fma(x, p, -hi).
// hi lies at most at 10^15, below 2^50, so its fraction is a multiple of 2^-3
// and |lo| <= 2^-4: hi - floor(hi) - 0.5 is exact, and comparing it with -lo
// tells exactly on which side of the half the product lies. From 10^15 on x
// is a whole number plus an exact fraction (none from 2^52 on), and integer
// division by 10^(e - 14) rounds it exactly.
bool ScaledFifteenDigits(double x, DecimalDigits& d) {
  const double a = std::fabs(x);
  if (!(a >= 1e-8 && a < 9223372036854775808.0)) return false;
  d.Negative = x < 0;
  const int binaryExponent = static_cast<int>(std::bit_cast<uint64_t>(a) >> 52) - 1023;
  // floor(binaryExponent * log10(2)): the decimal exponent of a or one less.
  int e = (binaryExponent * 78913) >> 18;
  if (a < 1e15) {
    // Keeps the power within the table; a value just under 10^-8 then fails
    // the range check below.
    if (e < -8) e = -8;
    for (;;) {
      if (e > 14) break;
      const double p = kPowersOfTen[14 - e];
      const double hi = a * p;
      const double lo = std::fma(a, p, -hi);
      if (hi > 1e15 || (hi == 1e15 && lo >= 0)) {
        ++e;
        continue;
      }
      if (hi < 1e14 || (hi == 1e14 && lo < 0)) return false;
      // hi is positive and below 2^63: truncation is floor.
      const auto whole = static_cast<int64_t>(hi);
      const double above = (hi - static_cast<double>(whole)) - 0.5;
      if (above == -lo) return false;
      SetFifteenDigits(d, static_cast<uint64_t>(whole) + (above > -lo ? 1 : 0), e);
      return true;
    }
    return false;
  }
  const auto whole = static_cast<uint64_t>(a);
  const bool fraction = a != static_cast<double>(whole);
  if (e < 15) e = 15;
  for (; e <= 18; ++e) {
    uint64_t unit = 1;
    for (int i = 14; i < e; ++i) unit *= 10;
    const uint64_t n = whole / unit;
    if (n >= 1'000'000'000'000'000) continue;
    if (n < 100'000'000'000'000) return false;
    const uint64_t rest = whole % unit;
    const uint64_t half = unit / 2;
    if (rest == half && !fraction) return false;
    SetFifteenDigits(d, n + (rest > half || (rest == half && fraction) ? 1 : 0), e);
    return true;
  }
  return false;
}

// Fills d with the 15 significant digits of a normal, finite, non-zero x from
// its shortest round-trip form, or returns false when that form cannot decide
// the rounding (the caller then rounds the exact binary value).
//
// For a normal x with 53-bit significand f, the shortest form s lies within
// half an ulp of x, and half an ulp is x / (2f), less than 2^-53 * x. The
// 15-digit grid at x's decimal exponent is spaced more than 10^-15 * x apart,
// about nine times half an ulp. So:
// - an s of at most 15 digits is a grid point within 0.12 spacings of x, hence
//   the grid point nearest to x: its digits are the answer as they stand (an s
//   below the power of ten at or under x would sit a tenth of a spacing away,
//   and there half an ulp is only about 0.011 spacings);
// - an s of 16 or 17 digits rounds to the same grid point as x when no
//   midpoint of the grid lies between them, i.e. when the dropped digits are
//   further from a half than x can be from s. Otherwise (a tie or too close to
//   call) the exact path decides. Near a power of ten the grid below it is
//   finer, but its nearest midpoint is at least half a unit of the 16th digit
//   away, beyond the reach of half an ulp there.
bool ShortestFifteenDigits(double x, DecimalDigits& d) {
  if (!(std::fabs(x) >= std::numeric_limits<double>::min())) return false;
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const char* p = buf;
  d.Negative = *p == '-';
  if (d.Negative) ++p;
  uint64_t m = static_cast<uint64_t>(*p++ - '0');
  int n = 1;
  if (*p == '.') {
    for (++p; *p != 'e'; ++p, ++n) m = m * 10 + static_cast<uint64_t>(*p - '0');
  }
  ++p;  // 'e'
  const bool negativeExponent = *p == '-';
  ++p;  // sign
  int exponent = 0;
  for (; p < res.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  if (negativeExponent) exponent = -exponent;

  if (n > 15) {
    const uint64_t unit = n == 16 ? 10 : 100;
    const uint64_t half = unit / 2;
    const uint64_t dropped = m % unit;
    // |x - s| in units of the last digit of s. Of the texts of this length
    // that read back as x, s is the one nearest to x; where the doubles on
    // both sides of x are equally far, the nearer of the two decimals around x
    // would read back too, so s is that one, at most half a unit away. Above
    // a power of two the double below is nearer and that argument fails; then
    // the bound is half an ulp, (m + 12) / (2f) units, with a margin for the
    // rounding of this estimate.
    const uint64_t fraction = std::bit_cast<uint64_t>(x) & ((uint64_t{1} << 52) - 1);
    const double reach =
        fraction != 0 ? 0.5 : static_cast<double>(m + 12) / (2.0 * 0x1p52) * 1.000001;
    const uint64_t distance = dropped > half ? dropped - half : half - dropped;
    if (!(static_cast<double>(distance) > reach)) return false;
    m = m / unit + (dropped > half ? 1 : 0);
  } else {
    for (; n < 15; ++n) m *= 10;
  }
  SetFifteenDigits(d, m, exponent);
  return true;
}

// FifteenDigits(x) written into d.
void FillFifteenDigits(double x, DecimalDigits& d) {
  if (!ScaledFifteenDigits(x, d) && !ShortestFifteenDigits(x, d))
    d = PreviousSignificantDigits(x, 15);
}

char* PreviousWriteDoubleText(char* buf, double x) {
  char* p = buf;
  if (std::isnan(x)) {
    std::memcpy(p, "NaN", 3);
    return p + 3;
  }
  if (std::isinf(x)) {
    if (x < 0) *p++ = '-';
    std::memcpy(p, "Inf", 3);
    return p + 3;
  }
  if (x == 0) {
    *p++ = '0';
    return p;
  }
  DecimalDigits d;
  FillFifteenDigits(x, d);
  if (d.Negative) *p++ = '-';
  const int e = d.Exponent;
  const auto count = static_cast<std::size_t>(d.Count);
  if (e >= -4 && e <= 14) {
    if (e >= 0) {
      // Integer part: the first e + 1 digits, with zeros for digits dropped
      // as trailing zeros.
      const auto whole = static_cast<std::size_t>(e) + 1;
      if (count <= whole) {
        std::memcpy(p, d.Digits, count);
        std::memset(p + count, '0', whole - count);
        return p + whole;
      }
      std::memcpy(p, d.Digits, whole);
      p += whole;
      *p++ = kDecimalSeparator;
      std::memcpy(p, d.Digits + whole, count - whole);
      return p + (count - whole);
    }
    *p++ = '0';
    *p++ = kDecimalSeparator;
    const auto zeros = static_cast<std::size_t>(-e - 1);
    std::memset(p, '0', zeros);
    p += zeros;
    std::memcpy(p, d.Digits, count);
    return p + count;
  }
  *p++ = d.Digits[0];
  if (count > 1) {
    *p++ = kDecimalSeparator;
    std::memcpy(p, d.Digits + 1, count - 1);
    p += count - 1;
  }
  *p++ = 'E';
  *p++ = e < 0 ? '-' : '+';
  const int magnitude = e < 0 ? -e : e;
  if (magnitude < 10) *p++ = '0';
  return std::to_chars(p, buf + kDoubleTextRoom, magnitude).ptr;
}

DecimalDigits PreviousSignificantDigits(double x, int significant) {
  // to_chars in scientific form rounds the exact binary value correctly, and
  // its exponent already reflects a carry out of the first digit.
  char buf[40];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, significant - 1);
  DecimalDigits d{};
  const char* p = buf;
  if (*p == '-') {
    d.Negative = true;
    ++p;
  }
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.Digits[d.Count++] = *p;
  }
  ++p;  // 'e'
  const bool negativeExponent = *p == '-';
  ++p;  // sign
  int exponent = 0;
  for (; p < res.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  d.Exponent = negativeExponent ? -exponent : exponent;
  while (d.Count > 1 && d.Digits[d.Count - 1] == '0') --d.Count;
  return d;
}

char* PreviousWriteRawTimeText(char* p, int64_t ticks) {
  // The millisecond count of a time after 1604 has nine digits or more: its
  // last eight are written in pairs from 32-bit parts, the rest by to_chars.
  const uint64_t magnitude =
      ticks < 0 ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
  if (ticks < 0) *p++ = '-';
  const uint64_t millis = magnitude / kTicksPerMilli;
  constexpr uint64_t kLowPart = 100'000'000;
  if (millis < kLowPart) {
    p = std::to_chars(p, p + 20, static_cast<uint32_t>(millis)).ptr;
  } else {
    p = std::to_chars(p, p + 20, millis / kLowPart).ptr;
    const auto low = static_cast<uint32_t>(millis % kLowPart);
    WriteFourDigits(p, low / 10000);
    WriteFourDigits(p + 4, low % 10000);
    p += 8;
  }
  const auto rest = static_cast<uint32_t>(magnitude - millis * kTicksPerMilli);
  if (rest != 0) {
    *p = '.';
    WriteFourDigits(p + 1, rest);
    // Trailing zeros dropped: the remainder is not 0, so one digit at least stays.
    const std::size_t length = rest % 1000 == 0 ? 2 : rest % 100 == 0 ? 3 : rest % 10 == 0 ? 4 : 5;
    p += length;
  }
  return p;
}

}  // namespace

std::string PreviousDoubleText(double x) {
  char buf[kDoubleTextRoom];
  return std::string(buf, PreviousWriteDoubleText(buf, x));
}

std::string PreviousRawTimeText(int64_t ticks) {
  char buf[32];
  return std::string(buf, PreviousWriteRawTimeText(buf, ticks));
}

}  // namespace testsupport

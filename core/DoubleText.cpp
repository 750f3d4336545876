#include "DoubleText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "DoubleTextInline.h"
#include "StringTools.h"

namespace {

using namespace double_text;

// The 15 digits of n (10^14 to below 10^15) into d, trailing zeros dropped,
// as digits of decimal exponent `exponent`.
void SetFifteenDigits(DecimalDigits& d, uint64_t n, int exponent) {
  char text[16];
  StoreChars16(text, FifteenDigitChars(n, d.Count));
  std::memcpy(d.Digits, text, 15);
  d.Exponent = exponent;
}

// The 15 significant digits of a = |x| as n and exponent (as
// ExactFifteenDigits, but n may be 10^15, a carry into the next decade) for
// 10^15 <= a < 2^63, the exact binary value rounded, or false (other magnitudes, and exact
// ties between two 15-digit values, which the exact path settles). Such an x
// is a whole number plus an exact fraction (none from 2^52 on), and integer
// division by 10^(e - 14) rounds it exactly.
bool WholeFifteenDigits(double a, uint64_t& n, int& exponent) {
  if (!(a >= 1e15 && a < 9223372036854775808.0)) return false;
  const auto whole = static_cast<uint64_t>(a);
  const bool fraction = a != static_cast<double>(whole);
  for (int e = 15; e <= 18; ++e) {
    uint64_t unit = 1;
    for (int i = 14; i < e; ++i) unit *= 10;
    const uint64_t digits = whole / unit;
    if (digits >= kFifteenDigitsEnd) continue;
    if (digits < kFifteenDigitsEnd / 10) return false;
    const uint64_t rest = whole % unit;
    const uint64_t half = unit / 2;
    if (rest == half && !fraction) return false;
    n = digits + (rest > half || (rest == half && fraction) ? 1 : 0);
    exponent = e;
    return true;
  }
  return false;
}

// The 15 significant digits of a normal, finite, non-zero x as n and
// exponent (n may be 10^15, a carry) from its shortest round-trip form, or
// false when that form cannot decide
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
bool ShortestFifteenDigits(double x, uint64_t& digits, int& decimalExponent) {
  if (!(std::fabs(x) >= std::numeric_limits<double>::min())) return false;
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const char* p = buf;
  if (*p == '-') ++p;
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
  digits = m;
  decimalExponent = exponent;
  return true;
}

// The 15 significant digits of a finite, non-zero x that ExactFifteenDigits
// leaves, as n and exponent as it gives them, or false when only the exact
// rounding of SignificantDigits can tell them.
bool OtherFifteenDigits(double x, uint64_t& n, int& exponent) {
  if (!WholeFifteenDigits(std::fabs(x), n, exponent) && !ShortestFifteenDigits(x, n, exponent)) {
    return false;
  }
  if (n == kFifteenDigitsEnd) {
    n = kFifteenDigitsEnd / 10;
    ++exponent;
  }
  return true;
}

// FifteenDigits(x) written into d.
void FillFifteenDigits(double x, DecimalDigits& d) {
  uint64_t n = 0;
  int exponent = 0;
  if (ExactFifteenDigits(std::fabs(x), n, exponent) || OtherFifteenDigits(x, n, exponent)) {
    d.Negative = x < 0;
    SetFifteenDigits(d, n, exponent);
    return;
  }
  d = SignificantDigits(x, 15);
}

}  // namespace

// Out of line, so that the inline path stays short.
char* double_text::WriteOtherDoubleText(char* p, double x) {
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
  *p = '-';
  p += std::signbit(x) ? 1 : 0;
  uint64_t n = 0;
  int e = 0;
  if (OtherFifteenDigits(x, n, e)) {
    int count = 0;
    const Chars16 digits = FifteenDigitChars(n, count);
    return LayOutDigits(p, digits, count, e);
  }
  const DecimalDigits d = SignificantDigits(x, 15);
  Wide digits = 0;
  for (int i = 15; i-- > 0;) {
    digits = (digits << 8) | static_cast<unsigned char>(i < d.Count ? d.Digits[i] : '0');
  }
  return LayOutDigits(p, {digits | (Wide{'0'} << 120)}, d.Count, d.Exponent);
}

char* WriteDoubleText(char* p, double x) { return WriteDoubleTextInline(p, x); }

DecimalDigits SignificantDigits(double x, int significant) {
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

DecimalDigits FifteenDigits(double x) {
  DecimalDigits d;
  FillFifteenDigits(x, d);
  return d;
}

std::string DoubleText(double x) {
  char buf[kDoubleTextRoom];
  return std::string(buf, WriteDoubleText(buf, x));
}

void AppendDoubleText(std::string& out, double x) {
  char buf[kDoubleTextRoom];
  out.append(buf, WriteDoubleText(buf, x));
}

void AppendShortestDoubleText(std::string& out, double x) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

char* WriteCsvNumber(char* p, double x, bool decimalComma) {
  if (std::isnan(x)) return std::copy_n("NaN", 3, p);
  if (std::isinf(x)) return x < 0 ? std::copy_n("-Inf", 4, p) : std::copy_n("Inf", 3, p);
  char* end = std::to_chars(p, p + kCsvNumberRoom, x).ptr;
  if (decimalComma) std::replace(p, end, '.', ',');
  return end;
}

#pragma once

// The common path of WriteDoubleText, inline for the writers of many values
// in a row (the export's lines), where a call per value costs as much as a
// good part of the text: magnitudes from about 1E-11 to below 1E+15, rounded
// exactly in integers. Everything else goes to WriteOtherDoubleText.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Digits.h"
#include "StringTools.h"

namespace double_text {

__extension__ using Wide = unsigned __int128;

// Sixteen characters of a text in one register, the first in its lowest byte.
struct Chars16 {
  Wide chars;
};

inline void StoreChars16(char* p, Chars16 text) {
  StoreChars(p, static_cast<uint64_t>(text.chars));
  StoreChars(p + 8, static_cast<uint64_t>(text.chars >> 64));
}

// The 15 digits of n (10^14 to below 10^15) and a spare "0" after them, with
// the number of digits left when trailing zeros are dropped. Five groups of
// three digits from the table, split off by divisions by constants.
[[gnu::always_inline]] inline Chars16 FifteenDigitChars(uint64_t n, int& count) {
  const uint64_t high = n / 1'000'000;  // 9 digits
  const auto low = static_cast<uint32_t>(n - high * 1'000'000);
  const auto first = static_cast<uint32_t>(high / 1'000'000);
  const auto middle = static_cast<uint32_t>(high - uint64_t{first} * 1'000'000);
  const uint32_t c = kDigitTriples[middle % 1000];
  // Digits 0 to 7, and 8 to 14 (the last of the middle group first).
  const uint64_t head =
      kDigitTriples[first] | (uint64_t{kDigitTriples[middle / 1000]} << 24) | (uint64_t{c} << 48);
  const uint64_t tail = (c >> 16) | (uint64_t{kDigitTriples[low / 1000]} << 8) |
                        (uint64_t{kDigitTriples[low % 1000]} << 32);
  // n's first digit is not a zero, so head has a digit that is not.
  count = 15 - (tail != 0 ? TrailingZeroDigits(tail << 8) : 7 + TrailingZeroDigits(head));
  const Wide digits = static_cast<Wide>(head) | (static_cast<Wide>(tail) << 64);
  return {digits + ((static_cast<Wide>(kDigitBytesZero) << 64) | kDigitBytesZero)};
}

// 5^0 to 5^27, the odd parts of 10^0 to 10^27 (5^27 is below 2^63).
inline constexpr auto kPowersOfFive = [] {
  std::array<uint64_t, 28> powers{};
  uint64_t p = 1;
  for (uint64_t& power : powers) {
    power = p;
    p *= 5;
  }
  return powers;
}();

inline constexpr uint64_t kFifteenDigitsEnd = 1'000'000'000'000'000;

// The 15 significant digits of a = |x| as the integer n (10^14 to below
// 10^15) and the decimal exponent of its first digit, for a from about
// 10^-11 to below 10^15, the exact binary value rounded; false for other
// magnitudes, and for exact ties between two 15-digit values (the exact path
// settles those).
//
// With a = m * 2^q (m the 53-bit significand) and e the decimal exponent of a,
// the digits are a * 10^k rounded, k = 14 - e from 0 to 27: m * 5^k * 2^(q+k).
// m * 5^k is below 2^116 and exact in 128 bits, and q + k is negative here, so
// the shift leaves the whole part and the dropped bits (at most 64 of them)
// say exactly whether the value lies below, on or above the half.
[[gnu::always_inline]] inline bool ExactFifteenDigits(double a, uint64_t& n, int& exponent) {
  const uint64_t bits = std::bit_cast<uint64_t>(a);
  const int biased = static_cast<int>(bits >> 52);
  // floor(binaryExponent * log10(2)): the decimal exponent of a or one less.
  int e = ((biased - 1023) * 78913) >> 18;
  if (e < -13 || !(a < 1e15)) return false;  // subnormals fail here too
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  int k = 14 - e;
  int shift = 1075 - biased - k;  // -(q + k), from 2 on
  // Below about 1E-11 more than a word of bits would be dropped; the exact
  // path takes those few.
  if (shift > 63) return false;
  Wide product = static_cast<Wide>(m) * kPowersOfFive[static_cast<std::size_t>(k)];
  uint64_t whole = static_cast<uint64_t>(product >> shift);
  if (whole >= kFifteenDigitsEnd) {
    // a is at least 10^(e + 1): one digit fewer after the point.
    ++e;
    --k;
    ++shift;
    product = static_cast<Wide>(m) * kPowersOfFive[static_cast<std::size_t>(k)];
    whole = static_cast<uint64_t>(product >> shift);
  }
  // The dropped bits at the top of one word: a half is the top bit alone.
  const uint64_t dropped = static_cast<uint64_t>(product) << (64 - shift);
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  if (dropped == kHalf) return false;
  whole += dropped > kHalf ? 1 : 0;
  if (whole == kFifteenDigitsEnd) {  // rounded up into the next decade
    whole = kFifteenDigitsEnd / 10;
    ++e;
  }
  n = whole;
  exponent = e;
  return true;
}

// The digits with the decimal point put in before the one at `at` (1 to 14);
// the spare last character drops out.
[[gnu::always_inline]] inline Chars16 WithPoint(Chars16 digits, int at) {
  const Wide before = (Wide{1} << (8 * at)) - 1;
  return {(digits.chars & before) | (static_cast<Wide>(kDecimalSeparator) << (8 * at)) |
          ((digits.chars & ~before) << 8)};
}

// The text of 15 digits (count of them significant, the rest "0") with decimal
// exponent e, as WriteDoubleText lays it out, at p: plain from 1E-04 to below
// 1E+15, else in exponent form. The digits are put together in registers and
// stored in 16-character moves, then the text's end is set by the count; the
// room beyond the text (within kDoubleTextRoom of the sign) may be written.
[[gnu::always_inline]] inline char* LayOutDigits(char* p, Chars16 digits, int count, int e) {
  if (e >= 0 && e <= 14) {
    // Integer part: the first e + 1 digits, zeros included; a point and the
    // rest when digits are left (then e is at most 13).
    if (count <= e + 1) {
      StoreChars16(p, digits);
      return p + e + 1;
    }
    // The digits at p, the point over the first of the fraction, and the
    // fraction's digits again one place on.
    StoreChars16(p, digits);
    StoreChars16(p + e + 2, {digits.chars >> (8 * (e + 1))});
    p[e + 1] = kDecimalSeparator;
    return p + count + 1;
  }
  if (e < 0 && e >= -4) {
    // "0." and -e - 1 zeros before the digits.
    StoreChars(p, LoadChars("0.000000"));
    p[1] = kDecimalSeparator;
    StoreChars16(p + 1 - e, digits);
    return p + 1 - e + count;
  }
  if (count > 1) {
    StoreChars16(p, WithPoint(digits, 1));
    p += count + 1;
  } else {
    *p++ = static_cast<char>(digits.chars & 0xFF);
  }
  p[0] = 'E';
  p[1] = e < 0 ? '-' : '+';
  const auto magnitude = static_cast<uint32_t>(e < 0 ? -e : e);
  if (magnitude < 100) return WriteTwoDigits(p + 2, magnitude);
  p[2] = static_cast<char>('0' + magnitude / 100);
  return WriteTwoDigits(p + 3, magnitude % 100);
}

// The text of an x that ExactFifteenDigits leaves: NaN, the infinities,
// zero, large and small magnitudes, subnormals and exact ties.
char* WriteOtherDoubleText(char* p, double x);

}  // namespace double_text

// The digits of a value made ahead of its text: a writer of many values makes
// the digits of a block of them first, each apart from the others, and then
// writes their texts. Made one after the other, the position of each text
// waits for the whole chain of digits of the value before it.
struct DoubleDigits {
  double_text::Wide digits;  // as FifteenDigitChars makes them
  int32_t count;
  int32_t exponent;  // kOtherDigits: the text is WriteOtherDoubleText's
  static constexpr int32_t kOtherDigits = 1 << 30;
};

[[gnu::always_inline]] inline void MakeDoubleDigits(double x, DoubleDigits& d) {
  uint64_t n = 0;
  int e = 0;
  if (double_text::ExactFifteenDigits(std::fabs(x), n, e)) [[likely]] {
    int count = 0;
    d.digits = double_text::FifteenDigitChars(n, count).chars;
    d.count = count;
    d.exponent = e;
  } else {
    d.exponent = DoubleDigits::kOtherDigits;
  }
}

// WriteDoubleText(p, x) from the digits MakeDoubleDigits made of x.
[[gnu::always_inline]] inline char* WriteDoubleDigits(char* p, double x, const DoubleDigits& d) {
  if (d.exponent == DoubleDigits::kOtherDigits) [[unlikely]] {
    return double_text::WriteOtherDoubleText(p, x);
  }
  *p = '-';
  p += std::signbit(x) ? 1 : 0;
  return double_text::LayOutDigits(p, {d.digits}, d.count, d.exponent);
}

// WriteDoubleText(p, x), inline.
[[gnu::always_inline]] inline char* WriteDoubleTextInline(char* p, double x) {
  // The common magnitudes first: the exact integer path turns away NaN, the
  // infinities, zero and subnormals by their exponent.
  uint64_t n = 0;
  int e = 0;
  if (double_text::ExactFifteenDigits(std::fabs(x), n, e)) [[likely]] {
    // The sign without a branch: data values change sign at random.
    *p = '-';
    p += std::signbit(x) ? 1 : 0;
    int count = 0;
    const double_text::Chars16 digits = double_text::FifteenDigitChars(n, count);
    return double_text::LayOutDigits(p, digits, count, e);
  }
  return double_text::WriteOtherDoubleText(p, x);
}

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Report lines: a heading (CR LF, label, CR LF) when the value is empty, else
// the label padded to 18 characters, the escaped value, a blank, the bracketed
// annotation (if any) and CR LF.
void AppendReportLine(std::string& report, std::string_view label, std::string_view value,
                      std::string_view annotation);

// Cuts at the first NUL and spells out control characters and bytes above 127
// (<TAB>, <LF>, <CR>, <SUB>, <7>, <233>). More than 32,767 characters raise 6.
std::string EscapeControlChars(std::string_view text);

// The text before the first NUL (the whole text when it holds none). The
// result views the argument's characters.
std::string_view TrimAtNul(std::string_view text);

// Decimal digits of v, zero-padded to at least five digits, "-" in front when
// negative: 0 -> "00000", -12 -> "-00012".
std::string Int64Text(int64_t v);

struct DoubleWords {
  uint32_t Low;   // bytes 0 to 3
  uint32_t High;  // bytes 4 to 7
};
// The eight bytes of x as two 32-bit words, bits unchanged (NaNs included).
DoubleWords DoubleBits(double x);

// Standard text of a 16/32-bit integer: decimal digits, "-" when negative.
std::string IntegerText(int64_t v);

// Standard text of a 64-bit float: 15 significant digits, plain notation for
// decimal exponents -4 to 14, else exponent notation ("1E-05",
// "1.23456789012346E+15"); 0 and -0 give "0". A NaN gives "NaN", the
// infinities "Inf" and "-Inf".
std::string DoubleText(double x);
// The same, appended to `out` (no temporary string).
void AppendDoubleText(std::string& out, double x);

// The decimal digits of a finite, non-zero x rounded to `significant` digits
// (1 to 17), trailing zeros dropped: |x| = D0.D1D2... times 10^Exponent,
// Exponent being the decimal exponent of the first digit. Rounding can move the
// exponent (999999999999999.9 to 15 digits is 1E+15).
struct DecimalDigits {
  char Digits[17];
  int Count;
  int Exponent;
  bool Negative;
};
DecimalDigits SignificantDigits(double x, int significant);
// SignificantDigits(x, 15) with the same result for every x, faster: from
// 1E-08 to 2^63 x is scaled by an exact power of ten and rounded exactly, other
// normal values round their shortest round-trip digits; values on a half
// (near one, just above a power of two) and subnormals take the exact path.
DecimalDigits FifteenDigits(double x);

// Regional separators. Kept in one place; the customary settings are used.
inline constexpr char kDecimalSeparator = '.';
inline constexpr char kDateSeparator = '/';
inline constexpr char kTimeSeparator = ':';

// The shortest decimal text that reads back to exactly x ("0.1", "1e+300",
// "-0", "nan", "inf"), for machine-read output; not the regional standard text.
void AppendShortestDoubleText(std::string& out, double x);

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Cuts at the first NUL and spells out control characters and bytes above 127
// (<TAB>, <LF>, <CR>, <SUB>, <7>, <233>). More than 32,767 characters raise 6.
std::string EscapeControlChars(std::string_view text);
// The same text appended to out, without a string of its own (the header
// reports write thousands of fields); on the error out is left as it was.
void AppendEscapedControlChars(std::string& out, std::string_view text);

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

// The letter in lower case when it is an ASCII capital, any other byte as it
// is: the case-blind matching of names and extensions, whatever the locale.
inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Regional separators. Kept in one place; the customary settings are used.
inline constexpr char kDecimalSeparator = '.';
inline constexpr char kDateSeparator = '/';
inline constexpr char kTimeSeparator = ':';

/*
 * Converts raw text and numbers to printable text, and splits a double into two words. The
 * escaping work is done by the appending function, which the string-returning one wraps. Digits
 * come from std::to_chars through stack buffers, so no locale affects them, and calls share no
 * state.
 */
#include "StringTools.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "TrendError.h"

namespace {

// The escape loop counts characters in a 16-bit signed counter.
constexpr std::size_t kMaxEscapedLength = 32767;

}  // namespace

void AppendEscapedControlChars(std::string& out, std::string_view text) {
  // Tested before the first append, so a refused text leaves out untouched. Bytes after a NUL
  // count too, though they would never be written.
  if (text.size() > kMaxEscapedLength) RaiseError(kErrOverflow);
  for (char c : text) {
    // Where char is signed, byte 233 would otherwise arrive as -23 and lose its code.
    const auto code = static_cast<unsigned char>(c);
    if (code == 0) break;
    if (code >= 32 && code <= 127) {
      out.push_back(c);
      continue;
    }
    switch (code) {
      case 9:
        out.append("<TAB>");
        break;
      case 10:
        out.append("<LF>");
        break;
      case 13:
        out.append("<CR>");
        break;
      case 26:
        out.append("<SUB>");
        break;
      default: {
        char buf[4];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(code));
        out.push_back('<');
        out.append(buf, res.ptr);
        out.push_back('>');
      }
    }
  }
}

namespace {

// Writes the magnitude of v (INT64_MIN included) and returns the end.
char* WriteMagnitude(char* first, char* last, int64_t v) {
  // Negating as unsigned wraps instead of overflowing: INT64_MIN gives 9223372036854775808, which
  // int64_t cannot hold.
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return std::to_chars(first, last, magnitude).ptr;
}

}  // namespace

std::string EscapeControlChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedControlChars(out, text);
  return out;
}

std::string_view TrimAtNul(std::string_view text) {
  return text.substr(0, text.find('\0'));  // npos keeps the whole text
}

std::string Int64Text(int64_t v) {
  char digits[24];
  const char* end = WriteMagnitude(digits, digits + sizeof digits, v);
  const auto count = static_cast<std::size_t>(end - digits);
  std::string out;
  out.reserve(count + 6);
  if (v < 0) out.push_back('-');
  // The sign does not count towards the five: -12 has two digits, so three zeros follow the minus.
  if (count < 5) out.append(5 - count, '0');
  out.append(digits, count);
  return out;
}

DoubleWords DoubleBits(double x) {
  uint64_t bits;
  static_assert(sizeof bits == sizeof x);
  std::memcpy(&bits, &x, sizeof bits);
  return {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
}

std::string IntegerText(int64_t v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

#include "StringTools.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "TrendError.h"

namespace {

constexpr std::size_t kLabelWidth = 18;
// The escape loop counts characters in a 16-bit signed counter.
constexpr std::size_t kMaxEscapedLength = 32767;

void AppendEscaped(std::string& out, std::string_view text) {
  if (text.size() > kMaxEscapedLength) RaiseError(kErrOverflow);
  for (char c : text) {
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

// Writes the magnitude of v (INT64_MIN included) and returns the end.
char* WriteMagnitude(char* first, char* last, int64_t v) {
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return std::to_chars(first, last, magnitude).ptr;
}

// Writes the standard text of a 64-bit float into buf (at least 32 bytes) and
// returns the end. The longest texts are "-0.0000" + 15 digits and
// "-d." + 14 digits + "E-324".
char* WriteDoubleText(char* buf, double x) {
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
  const DecimalDigits d = SignificantDigits(x, 15);
  if (d.Negative) *p++ = '-';
  const int e = d.Exponent;
  if (e >= -4 && e <= 14) {
    if (e >= 0) {
      // Integer part: the first e + 1 digits, with zeros for digits dropped
      // as trailing zeros.
      for (int i = 0; i <= e; ++i) *p++ = i < d.Count ? d.Digits[i] : '0';
      if (d.Count > e + 1) {
        *p++ = kDecimalSeparator;
        for (int i = e + 1; i < d.Count; ++i) *p++ = d.Digits[i];
      }
    } else {
      *p++ = '0';
      *p++ = kDecimalSeparator;
      for (int i = -1; i > e; --i) *p++ = '0';
      for (int i = 0; i < d.Count; ++i) *p++ = d.Digits[i];
    }
    return p;
  }
  *p++ = d.Digits[0];
  if (d.Count > 1) {
    *p++ = kDecimalSeparator;
    for (int i = 1; i < d.Count; ++i) *p++ = d.Digits[i];
  }
  *p++ = 'E';
  *p++ = e < 0 ? '-' : '+';
  const int magnitude = e < 0 ? -e : e;
  if (magnitude < 10) *p++ = '0';
  return std::to_chars(p, buf + 32, magnitude).ptr;
}

}  // namespace

void AppendReportLine(std::string& report, std::string_view label, std::string_view value,
                      std::string_view annotation) {
  if (value.empty()) {
    report.append("\r\n");
    report.append(label);
    report.append("\r\n");
    return;
  }
  report.append(label);
  if (label.size() < kLabelWidth) {
    report.append(kLabelWidth - label.size(), ' ');
  } else if (label.size() > kLabelWidth) {
    // A longer label stays whole; one blank keeps it apart from the value.
    report.push_back(' ');
  }
  AppendEscaped(report, value);
  report.push_back(' ');
  if (!annotation.empty()) {
    report.push_back('[');
    report.append(annotation);
    report.push_back(']');
  }
  report.append("\r\n");
}

std::string EscapeControlChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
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

std::string DoubleText(double x) {
  char buf[32];
  return std::string(buf, WriteDoubleText(buf, x));
}

void AppendDoubleText(std::string& out, double x) {
  char buf[32];
  out.append(buf, WriteDoubleText(buf, x));
}

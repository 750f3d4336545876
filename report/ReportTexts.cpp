#include "ReportTexts.h"

#include <cmath>

#include "DoubleText.h"
#include "RecordKind.h"
#include "StringTools.h"
#include "TrendError.h"
#include "Versions.h"

namespace {

struct FlagMark {
  uint32_t Bit;
  char Mark;
};
// In the order in which the flags take their places.
constexpr FlagMark kFlagMarks[] = {{0x10000u, '0'}, {0x20000u, '-'}, {0x100000u, 's'}};
constexpr uint32_t kEngUnitsFlag = 0x40000u;

constexpr int kScaleDigits = 7;        // the precision of a 32-bit float
constexpr int kScaleMaxDecimals = 10;  // "#########0.##########"

// Rounds the digits of d to keep digits, halves to even. keep may be 0 or
// negative: then the value lies below the last kept place. Returns false when
// nothing is left (the value rounds to zero).
bool RoundDigits(DecimalDigits& d, int keep) {
  if (keep >= d.Count) return true;
  if (keep < 0) return false;  // below half a unit of the last place
  const char first = d.Digits[keep];
  bool up = first > '5';
  if (first == '5') {
    const bool beyondHalf = keep + 1 < d.Count;  // trailing zeros are dropped
    const bool lastOdd = keep > 0 && (d.Digits[keep - 1] - '0') % 2 == 1;
    up = beyondHalf || lastOdd;
  }
  d.Count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[i] == '9') --i;
    if (i < 0) {
      // Carry out of the first digit: 99.99... becomes 100.
      d.Digits[0] = '1';
      d.Count = 1;
      ++d.Exponent;
      return true;
    }
    ++d.Digits[i];
    d.Count = i + 1;
  }
  while (d.Count > 0 && d.Digits[d.Count - 1] == '0') --d.Count;
  return d.Count > 0;
}

}  // namespace

std::string FormatScaleValue(float x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Inf" : "Inf";
  std::string out;
  if (x == 0) {
    out.push_back('0');
    out.push_back(kDecimalSeparator);
    return out;
  }
  DecimalDigits d = SignificantDigits(x, kScaleDigits);
  // Digit i stands at the decimal place Exponent - i; keep places down to -10.
  if (!RoundDigits(d, d.Exponent + kScaleMaxDecimals + 1)) {
    // A value too small for ten decimals shows as zero, without a sign.
    out.push_back('0');
    out.push_back(kDecimalSeparator);
    return out;
  }
  const int e = d.Exponent;
  if (d.Negative) out.push_back('-');
  if (e >= 0) {
    for (int i = 0; i <= e; ++i) out.push_back(i < d.Count ? d.Digits[i] : '0');
  } else {
    out.push_back('0');
  }
  out.push_back(kDecimalSeparator);
  if (e >= 0) {
    for (int i = e + 1; i < d.Count; ++i) out.push_back(d.Digits[i]);
  } else {
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(d.Digits, static_cast<std::size_t>(d.Count));
  }
  return out;
}

std::string FormatMaskText(int32_t format) {
  const auto f = static_cast<uint32_t>(format);
  const int width = static_cast<int>(f & 0xFFu);
  const int decimals = static_cast<int>((f & 0xFF00u) >> 8);
  if (decimals > 0 && width <= decimals) RaiseError(kErrInvalidCall);

  std::string s(static_cast<std::size_t>(width - decimals), '#');
  if (decimals > 0) {
    s.pop_back();
    s.push_back('.');
    s.append(static_cast<std::size_t>(decimals), '#');
  }
  // Flags overwrite one character each from the second on. A flag that would
  // fall beyond the end of a too narrow field is appended, so it still shows.
  std::size_t position = 1;
  for (const FlagMark& flag : kFlagMarks) {
    if ((f & flag.Bit) == 0) continue;
    if (position < s.size()) {
      s[position] = flag.Mark;
    } else {
      s.push_back(flag.Mark);
    }
    ++position;
  }
  if (f & kEngUnitsFlag) s.append("EU");
  return s;
}

std::string FileTypeName(int16_t fileType) { return fileType == 0 ? "Trend file" : "Unknown"; }

std::string VersionName(int32_t version) { return std::string(VersionDisplayName(version)); }

std::string HistoryTypeName(int32_t historyType) {
  switch (historyType) {
    case kPeriodicHistory:
      return "Periodic Trend";
    case kEventHistory:
      return "Event Trend";
    default:
      return "Unknown";
  }
}

void AppendReportLine(std::string& report, std::string_view label, std::string_view value,
                      std::string_view annotation) {
  constexpr std::size_t kLabelWidth = 18;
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
  AppendEscapedControlChars(report, value);
  report.push_back(' ');
  if (!annotation.empty()) {
    report.push_back('[');
    report.append(annotation);
    report.push_back(']');
  }
  report.append("\r\n");
}

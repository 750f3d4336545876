#include "CsvText.h"

#include <array>
#include <charconv>

#include "DateTimeTools.h"
#include "Digits.h"

namespace {

// The characters that the CSV replacements touch.
constexpr auto kCsvSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : {'\t', ' ', ']', '<', '>'}) special[c] = true;
  return special;
}();

}  // namespace

char* WriteCsvText(char* p, std::string_view line) {
  // One pass gives the same text as the five replacements in turn: a tab, "<"
  // or ">" can neither form nor break a " [", and the later removals come after
  // every " [" has been replaced.
  const std::size_t size = line.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = line[i];
    if (!kCsvSpecial[static_cast<unsigned char>(c)]) {
      *p++ = c;
      continue;
    }
    switch (c) {
      case '\t':
      case '<':
        *p++ = ',';
        break;
      case ' ':
        if (i + 1 < size && line[i + 1] == '[') {
          *p++ = ',';
          ++i;
        } else {
          *p++ = ' ';
        }
        break;
      default:  // "]" and ">" are removed
        break;
    }
  }
  return p;
}

char* WriteRawTimeText(char* p, int64_t ticks) {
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

void AppendCsvLineText(std::string& out, std::string_view line) {
  const std::size_t at = out.size();
  out.resize(at + line.size());
  char* end = WriteCsvText(out.data() + at, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void AppendRawTimeText(std::string& out, int64_t ticks) {
  char buf[kRawTimeRoom];
  out.append(buf, static_cast<std::size_t>(WriteRawTimeText(buf, ticks) - buf));
}

char* RawTimeTextWriter::WriteNew(char* p, int64_t ticks) {
  const uint64_t millis = static_cast<uint64_t>(ticks) / kTicksPerMilli;
  if (ticks < 0 || millis < kKept) return WriteRawTimeText(p, ticks);
  base_ = millis / kKept * kKept;
  baseSecond_ = static_cast<int64_t>(base_ / 1000);
  firstLength_ = static_cast<std::size_t>(
      std::to_chars(first_, first_ + sizeof first_, millis / kKept).ptr - first_);
  return Write(p, ticks);
}

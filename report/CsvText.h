#pragma once

// The texts of an export line that the sample line does not already hold:
// the CSV form of a line and the raw time of an event sample.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "DateTimeTools.h"
#include "Digits.h"

// The CSV form of a sample line: tab by ",", " [" by ",", "]" removed, "<" by
// ",", ">" removed, each over the whole line in that order.
void AppendCsvLineText(std::string& out, std::string_view sampleLine);
// The same written at p (at most line.size() characters); returns the end.
char* WriteCsvText(char* p, std::string_view line);

// The raw time text of an event sample: the tick count as milliseconds since
// 1601, "." and the four-digit remainder with trailing zeros dropped when the
// count is not a multiple of 10,000 (12749133600123.4567).
void AppendRawTimeText(std::string& out, int64_t ticks);
// The same written at p (room for kRawTimeRoom characters); returns the end.
char* WriteRawTimeText(char* p, int64_t ticks);
inline constexpr std::size_t kRawTimeRoom = 24;

// The raw time texts of many tick counts in a row, each the same as
// WriteRawTimeText's: the digits of the millisecond count before its last six
// are kept from the count before (they change every 1,000 s), so most counts
// write six digits and the remainder from the digit triples. Not thread-safe:
// one writer per thread.
class RawTimeTextWriter {
 public:
  // Writes the text at p (room for kRawTimeRoom characters); returns its end.
  [[gnu::always_inline]] char* Write(char* p, int64_t ticks) {
    const uint64_t millis = static_cast<uint64_t>(ticks) / kTicksPerMilli;
    const uint64_t within = millis - base_;
    if (ticks < 0 || within >= kKept) return WriteNew(p, ticks);
    std::memcpy(p, first_, sizeof first_);
    p += firstLength_;
    const auto w = static_cast<uint32_t>(within);
    StoreChars(
        p, (kDigitTriples[w / 1000] | (uint64_t{kDigitTriples[w % 1000]} << 24)) + kDigitBytesZero);
    p += 6;
    const auto rest = static_cast<uint32_t>(static_cast<uint64_t>(ticks) - millis * kTicksPerMilli);
    if (rest == 0) return p;
    // "." and the four digits of the remainder, trailing zeros dropped (one
    // digit at least stays).
    const uint64_t four = kDigitTriples[rest / 10] | (uint64_t{rest % 10} << 24);
    StoreChars(p, uint64_t{'.'} | ((four + kDigitBytesZero) << 8));
    return p + 5 - TrailingZeroDigits(four << 32);
  }

 private:
  static constexpr uint64_t kKept = 1'000'000;  // milliseconds written each time
  // A count beyond the kept digits: they are made anew (from 10^6 ms on) or
  // the text is written whole.
  [[gnu::noinline]] char* WriteNew(char* p, int64_t ticks);

  uint64_t base_ = uint64_t{1} << 63;  // the millisecond count of first_ (none yet)
  char first_[16] = {};                // the digits before the last six
  std::size_t firstLength_ = 0;
};

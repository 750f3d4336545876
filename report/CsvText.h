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
  // A count's whole second, its milliseconds within that second and the
  // ticks below them: what its time text is made from.
  struct Parts {
    int64_t second;
    uint32_t millis;
    uint32_t below;
  };

  // Writes the text at p (room for kRawTimeRoom characters); returns its end.
  [[gnu::always_inline]] char* Write(char* p, int64_t ticks) {
    Parts parts{};
    if (char* end = WriteKept(p, ticks, parts)) return end;
    return WriteNew(p, ticks);
  }

  // Write for a count within the kept digits, also giving its parts from the
  // same division; nullptr and nothing written for other counts.
  [[gnu::always_inline]] char* WriteKept(char* p, int64_t ticks, Parts& parts) {
    const uint64_t millis = static_cast<uint64_t>(ticks) / kTicksPerMilli;
    const uint64_t within = millis - base_;
    if (ticks < 0 || within >= kKept) return nullptr;
    std::memcpy(p, first_, sizeof first_);
    p += firstLength_;
    const auto w = static_cast<uint32_t>(within);
    const uint32_t thousands = w / 1000;
    const uint32_t units = w % 1000;
    StoreChars(
        p, (kDigitTriples[thousands] | (uint64_t{kDigitTriples[units]} << 24)) + kDigitBytesZero);
    p += 6;
    const auto rest = static_cast<uint32_t>(static_cast<uint64_t>(ticks) - millis * kTicksPerMilli);
    // base_ is a multiple of 1,000 ms.
    parts = {baseSecond_ + thousands, units, rest};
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
  int64_t baseSecond_ = 0;             // base_ in seconds
  char first_[16] = {};                // the digits before the last six
  std::size_t firstLength_ = 0;
};

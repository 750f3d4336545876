#pragma once

// The time text of many tick counts in a row, written straight into a line:
// exactly FormatTimeText(TimeValue::FromTicks(t), -1, -1), the listing's
// sample time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "DateTimeTools.h"
#include "Digits.h"

// The text of a tick count t >= 0 is the date and time of its whole second
// followed by its rounded millisecond part (which can be 1000; the second then
// stays), so the date is asked of the time module once per day, the hours and
// minutes once per minute, and the seconds and milliseconds are written here.
// Tick counts before 1601 go to the time module whole. Not thread-safe: one
// writer per thread.
class TimeTextWriter {
 public:
  // The longest text: "mm/dd/yyyy hh:nn:ss.1000 GMT" or, before 1601, one with
  // a signed millisecond part.
  static constexpr std::size_t kRoom = 48;

  // Writes the text at p (room for kRoom characters); returns its end. Raises
  // 6 for a count outside the calendar, as the time module does.
  [[gnu::always_inline]] char* Write(char* p, int64_t t) {
    if (t < 0) return WriteWhole(p, t);
    const int64_t second = t / kTicksPerSecond;
    return WriteMillis(p, second,
                       RoundedMillis(static_cast<uint32_t>(t - second * kTicksPerSecond)));
  }

  // Write(p, t) for the t >= 0 of whole second `second` and rounded
  // milliseconds `millis` (0 to 1000), for a caller that has split the
  // count already.
  [[gnu::always_inline]] char* WriteMillis(char* p, int64_t second, uint32_t millis) {
    StepTo(second);
    // The text up to the minutes is written rarely, so reading it here does
    // not wait on a store just made; the seconds come from the pair table.
    std::memcpy(p, text_, 17);
    if (millis == 1000) {
      WriteTwoDigits(p + 17, static_cast<uint32_t>(seconds_));
      std::memcpy(p + 19, ".1000 GMT", 9);
      return p + 28;
    }
    // "ss.mmm G" as one word of characters, then "MT".
    const uint64_t seconds = (kDigitTriples[static_cast<uint32_t>(seconds_)] >> 8) + 0x3030;
    const uint64_t thousandths = kDigitTriples[millis] + 0x303030;
    StoreChars(p + 17, seconds | (uint64_t{'.'} << 16) | (thousandths << 24) |
                           (uint64_t{' '} << 48) | (uint64_t{'G'} << 56));
    std::memcpy(p + 25, "MT", 2);
    return p + 27;
  }

  // The milliseconds of `rest` ticks within a second, rounded half to even
  // without a branch (the sub-millisecond part is random); 1000 at the end.
  static uint32_t RoundedMillis(uint32_t rest) {
    const uint32_t millis = rest / kTicksPerMilli;
    return RoundedMillis(millis, rest - millis * kTicksPerMilli);
  }
  // The same from the whole milliseconds and the ticks below them.
  static uint32_t RoundedMillis(uint32_t millis, uint32_t below) {
    return millis + (static_cast<uint32_t>(below > kTicksPerMilli / 2) |
                     (static_cast<uint32_t>(below == kTicksPerMilli / 2) & millis));
  }

  // The millisecond part of the text of t >= 0 with what follows it,
  // ".mmm GMT", as a word of characters for WriteSecond; false when t < 0 or
  // the part is ".1000". Tick counts a whole number of seconds apart have
  // the same part (a periodic trend sampled every n seconds).
  static bool MillisPart(int64_t t, uint64_t& part) {
    if (t < 0) return false;
    const auto rest = static_cast<uint32_t>(t % kTicksPerSecond);
    const uint32_t millis = RoundedMillis(rest);
    if (millis == 1000) return false;
    part = uint64_t{'.'} | (uint64_t{kDigitTriples[millis] + 0x303030} << 8) |
           (uint64_t{' '} << 32) | (uint64_t{'G'} << 40) | (uint64_t{'M'} << 48) |
           (uint64_t{'T'} << 56);
    return true;
  }
  // Write(p, t) for the t >= 0 of whole second `second` whose millisecond
  // part is `part` (MillisPart of t): no division of the count.
  [[gnu::always_inline]] char* WriteSecond(char* p, int64_t second, uint64_t part) {
    StepTo(second);
    std::memcpy(p, text_, 17);
    WriteTwoDigits(p + 17, static_cast<uint32_t>(seconds_));
    StoreChars(p + 19, part);
    return p + 27;
  }

  // Raises what Write would raise for t, without writing a text.
  void Check(int64_t t);

 private:
  // Makes second (>= 0) the current one. The same or a later second within
  // the same minute only changes the seconds digits. One test for both, as
  // events change their second at random; a new minute (or an earlier time)
  // is rare.
  [[gnu::always_inline]] void StepTo(int64_t second) {
    const int64_t ss = seconds_ + (second - second_);
    if (second >= second_ && ss < 60 && second_ >= 0) {
      seconds_ = static_cast<int32_t>(ss);
      second_ = second;
    } else {
      SetSecond(second);
    }
  }
  [[gnu::noinline]] char* WriteWhole(char* p, int64_t t);
  [[gnu::noinline]] void SetSecond(int64_t second);

  int64_t day_ = -1;
  int64_t second_ = -1;  // no text yet
  int32_t seconds_ = 0;  // the seconds of second_ within its minute
  char text_[17] = {};   // "mm/dd/yyyy hh:nn:"
  std::string scratch_;
};

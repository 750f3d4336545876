#pragma once

// ISO 8601 time texts for analysis tools: "2005-01-01T00:00:00.000Z".

#include <cstdint>

// Room for one text.
inline constexpr int kIsoTimeTextSize = 24;

// Writes at p the UTC time of `ticks` (100 ns units since 1601-01-01) rounded
// half to even to the millisecond, as the sample lines round it, a rounding up
// to the next second carried into the seconds (the line would show ".1000").
// A time in the last half millisecond of 9999 is written as
// 9999-12-31T23:59:59.999Z. Returns the end of the text, or p itself (an empty
// text) when the year lies outside 0001 to 9999, which the form cannot show.
char* WriteIsoTimeText(char* p, int64_t ticks);

// The same for the many times of an export: the text up to the seconds is
// made once per second, and for the next second only its digits change.
class IsoTimeTexts {
 public:
  char* Write(char* p, int64_t ticks);

 private:
  bool NextSecond(int64_t second);
  bool SetSecond(int64_t second);  // false for a year the form cannot show

  int64_t second_ = INT64_MIN;  // seconds since 1601 whose text text_ holds
  int32_t seconds_ = 0;         // its seconds within the minute
  char text_[20] = {};          // "yyyy-mm-ddThh:mm:ss."
};

#pragma once

// ISO 8601 time texts for analysis tools: "2005-01-01T00:00:00.000Z".

#include <cstdint>

// Room for one text.
inline constexpr int kIsoTimeTextSize = 24;

// Writes at p the UTC time of `ticks` (100 ns units since 1601-01-01) rounded
// half to even to the millisecond, as the sample lines round it, a rounding up
// to the next second carried into the seconds (the line would show ".1000").
// Returns the end of the text, or p itself (an empty text) when the year lies
// outside 0001 to 9999, which the form cannot show.
char* WriteIsoTimeText(char* p, int64_t ticks);

// The same for many times of one stretch of days: the date part is made once
// per day.
class IsoTimeTexts {
 public:
  char* Write(char* p, int64_t ticks);

 private:
  int64_t day_ = INT64_MIN;  // the day whose "yyyy-mm-ddT" date_ holds
  char date_[11] = {};
};

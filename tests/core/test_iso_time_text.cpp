/*
 * Checks the conversion of 100 ns tick counts from 1601 into ISO texts with milliseconds. Expected
 * strings pin down rounding and the limits of four-digit years. The one-off writer, itself checked
 * against those strings, then serves as the reference for the object that writes many times in
 * turn.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DateTimeTools.h"
#include "IsoTimeText.h"

namespace {

constexpr int64_t kTicks2005 = 127490112000000000;       // 2005-01-01 00:00:00
// 1600 Gregorian years are four cycles of 146097 days, hence 584388 days before 1601.
constexpr int64_t kTicksYear1 = -584388 * kTicksPerDay;  // 0001-01-01 00:00:00
constexpr int64_t kTicksLeapNoon =                       // 2024-02-29 12:34:56.789
    kTicks1601To1970 + 1709210096 * kTicksPerSecond + 789 * kTicksPerMilli;

std::string Text(int64_t ticks) {
  char buf[kIsoTimeTextSize];
  // The returned count sets the string's length, so no terminator is needed and a count of 0 gives
  // "".
  return std::string(buf, WriteIsoTimeText(buf, ticks));
}

struct Case {
  int64_t ticks;
  const char* text;
};

TEST(IsoTimeText, MillisecondsRoundHalfToEvenAndCarry) {
  const std::vector<Case> cases = {
      {kTicks1601To1970, "1970-01-01T00:00:00.000Z"},
      {kTicks2005 + 1234567, "2005-01-01T00:00:00.123Z"},  // 123.4567 ms
      {kTicks2005 + 9985000, "2005-01-01T00:00:00.998Z"},  // 998.5: to even
      {kTicks2005 + 9995000, "2005-01-01T00:00:01.000Z"},  // 999.5: up, into the second
      {kTicks2005 + 9995001, "2005-01-01T00:00:01.000Z"},
      {kTicks2005 - 5000, "2005-01-01T00:00:00.000Z"},  // -0.5 ms: to even (0)
      {kTicks2005 - 5001, "2004-12-31T23:59:59.999Z"},
      {kTicksLeapNoon, "2024-02-29T12:34:56.789Z"},
      {0, "1601-01-01T00:00:00.000Z"},
      {-1, "1601-01-01T00:00:00.000Z"},
      {-kTicksPerMilli, "1600-12-31T23:59:59.999Z"},
      {kTicksYear1, "0001-01-01T00:00:00.000Z"},
      {kTicksCalendarEnd - 5001, "9999-12-31T23:59:59.999Z"},
      // Rounding would carry into the year 10000: the last instant of 9999.
      {kTicksCalendarEnd - 5000, "9999-12-31T23:59:59.999Z"},
      {kTicksCalendarEnd - 1, "9999-12-31T23:59:59.999Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.ticks), c.text) << c.ticks;
}

TEST(IsoTimeText, YearsWithoutFourDigitsGiveNoText) {
  // Year 1 less 5001 ticks is 0.5001 ms early, which rounds to the last millisecond of year 0.
  for (int64_t ticks : {kTicksCalendarEnd, kTicksYear1 - 5001, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max()}) {
    EXPECT_EQ(Text(ticks), "") << ticks;
  }
}

TEST(IsoTimeText, TextsOfManyTimesAreThoseOfEachAlone) {
  // Across days, backwards and forwards, as event records may lie.
  IsoTimeTexts texts;
  // One object serves all the times, so anything it carries over from an earlier call would show.
  // The second time rounds up into the next day, and the refused kTicksCalendarEnd must not spoil
  // the one after it.
  for (int64_t ticks :
       {kTicks2005, kTicks2005 + kTicksPerDay - 1, kTicks2005 + kTicksPerDay, kTicks2005 - 1,
        kTicksLeapNoon, kTicksCalendarEnd, kTicksCalendarEnd - 1, kTicks2005 + 7}) {
    char buf[kIsoTimeTextSize];
    EXPECT_EQ(std::string(buf, texts.Write(buf, ticks)), Text(ticks)) << ticks;
  }
}

}  // namespace

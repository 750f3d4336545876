#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "DateTimeTools.h"
#include "TestSupport.h"
#include "TimeTextWriter.h"
#include "TrendError.h"

namespace {

constexpr int64_t kTicks2005 = 127490112000000000;  // 2005-01-01 00:00:00

std::string Plain(int64_t ticks) { return FormatTimeText(TimeValue::FromTicks(ticks), -1, -1); }

std::string Written(TimeTextWriter& writer, int64_t ticks) {
  char buf[TimeTextWriter::kRoom];
  return std::string(buf, writer.Write(buf, ticks));
}

// One writer through sequences that step its cached day, minute and second
// forwards, backwards and across every boundary, against the plain text.
TEST(TimeTextWriter, MatchesThePlainTimeText) {
  std::vector<int64_t> ticks = {
      kTicks2005,
      kTicks2005 + 1,
      kTicks2005 + 9'994'999,  // .999 and a part
      kTicks2005 + 9'995'000,  // half: .1000 rounds to even, the second stays
      kTicks2005 + 9'995'001,
      kTicks2005 + 10'000'000,
      kTicks2005 + 590'000'000,  // 00:00:59
      kTicks2005 + 600'000'000,  // the next minute
      kTicks2005 + 599'999'999,  // back one tick
      kTicks2005 - 1,            // the year before
      kTicks2005 + kTicksPerDay * 365 - 5000,
      kTicks2005 + 36'000'000'000,  // one hour on
      0,                            // 1601-01-01
      3,
      -1,  // before 1601: written whole
      -kTicksPerDay * 365 * 100 - 12'345,
      kTicksCalendarEnd - 1,
      kTicksCalendarEnd - 5000,  // rounds to .1000 in the last second
  };
  std::mt19937_64 rng(7);
  int64_t t = kTicks2005;
  for (int i = 0; i < 20000; ++i) {  // runs of small steps, as in a trend
    t += std::uniform_int_distribution<int64_t>(-20'000'000, 70'000'000)(rng);
    ticks.push_back(t);
  }
  for (int i = 0; i < 2000; ++i) {
    ticks.push_back(std::uniform_int_distribution<int64_t>(-400'000'000'000'000'000,
                                                           kTicksCalendarEnd - 1)(rng));
  }
  TimeTextWriter writer;
  for (int64_t x : ticks) {
    ASSERT_EQ(Written(writer, x), Plain(x)) << x;
    writer.Check(x);  // a time with a text raises nothing
  }
}

// Runs of whole-second steps written by second and millisecond part, as the
// periodic lines write them, mixed with Write on the same writer, against the
// plain text; the parts that have none (.1000, before 1601) are refused.
TEST(TimeTextWriter, WholeSecondStepsMatchThePlainTimeText) {
  struct Run {
    int64_t start;
    int64_t stepSeconds;
  };
  const Run runs[] = {
      {kTicks2005, 1},
      {kTicks2005 - 30 * kTicksPerSecond + 4'999, 1},  // across the year, .000 and a part
      {kTicks2005 + 5'001, 7},                         // rounds up to .001
      {kTicks2005 + 9'985'000, 59},                    // .998 and a half: to even
      {kTicks2005 + 1'234'567, 60},                    // a new minute every line
      {kTicks2005 + 3'333, 3600},
      {kTicks2005 + 1, 86400 + 1},                                // a new day every line
      {0, 1},                                                     // 1601-01-01
      {kTicksCalendarEnd - 40 * kTicksPerSecond + 9'994'999, 1},  // up to the last second
  };
  TimeTextWriter writer;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.start);
    uint64_t part = 0;
    ASSERT_TRUE(TimeTextWriter::MillisPart(run.start, part));
    int64_t t = run.start;
    for (int i = 0; i < 40 && t < kTicksCalendarEnd; ++i, t += run.stepSeconds * kTicksPerSecond) {
      char buf[TimeTextWriter::kRoom];
      ASSERT_EQ(std::string(buf, writer.WriteSecond(buf, t / kTicksPerSecond, part)), Plain(t))
          << i;
      if (i % 9 == 8) {
        ASSERT_EQ(Written(writer, t + 17), Plain(t + 17));
      }
    }
  }
  uint64_t part = 0;
  EXPECT_FALSE(TimeTextWriter::MillisPart(kTicks2005 + 9'995'001, part));  // .1000
  EXPECT_FALSE(TimeTextWriter::MillisPart(-1, part));
}

// Beyond the calendar Write and Check raise as the time module does, and the
// writer goes on afterwards.
TEST(TimeTextWriter, TimesOutsideTheCalendarRaise) {
  TimeTextWriter writer;
  for (int64_t t : {kTicksCalendarEnd, kTicksCalendarEnd + kTicksPerDay, INT64_MAX, INT64_MIN}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { Plain(t); }), kErrOverflow);
    testsupport::ExpectError(kErrOverflow, [&] { Written(writer, t); });
    testsupport::ExpectError(kErrOverflow, [&] { writer.Check(t); });
    EXPECT_EQ(Written(writer, kTicks2005 + 1234), Plain(kTicks2005 + 1234));
  }
}

}  // namespace

/*
 * Checks the conversions between three time scales and their texts: seconds from 1970, ticks of
 * 100 ns from 1601, and days from 1899-12-30. A TimeValue carries its number together with its
 * kind, and the TimeTo functions choose the conversion by that kind, so many rows are run twice,
 * once directly and once through a TimeValue. In the tables nullopt stands for the overflow error,
 * which ExpectResult hands to RaisesOverflow. The rows gather at range limits and exact halves,
 * where a change in rounding or in the order of steps shows first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "DateTimeTools.h"
#include "TrendError.h"
#include "clsTimes.h"

namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A day is 864000000000 ticks. 2005-01-01 is day 38353 from 1899-12-30, which itself lies 109205
// days after 1601-01-01, so the count is 147558 days times that.
constexpr int64_t kTicks2005 = 127490112000000000;                // 2005-01-01 00:00:00
constexpr int64_t kTicksYear100 = -473669856000000000;            // 0100-01-01 00:00:00
constexpr int64_t kTicksYear10000 = 2650467744000000000;          // 10000-01-01 00:00:00
// A second is 10000000 ticks, so adding 9999999 to this gives the last tick before year 10000.
constexpr int64_t kTicksLastSecond = kTicksYear10000 - 10000000;  // 9999-12-31 23:59:59

// Passes when f raises the overflow error, fails on no error or another one.
testing::AssertionResult RaisesOverflow(const std::function<void()>& f) {
  // Only TrendError is caught. An exception of another type passes through and fails the test in
  // GoogleTest itself.
  try {
    f();
  } catch (const TrendError& e) {
    if (e.Number() == kErrOverflow && e.Description() == "Overflow") {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "error " << e.Number() << " " << e.Description();
  }
  return testing::AssertionFailure() << "no error raised";
}

template <typename T>
void ExpectResult(const std::optional<T>& expected, const std::function<T()>& f) {
  // T has to be named at the call, because it cannot be deduced from a lambda passed as a
  // std::function.
  if (!expected) {
    EXPECT_TRUE(RaisesOverflow([&] { f(); }));
  } else if constexpr (std::is_floating_point_v<T>) {
    // Fractions of a day such as 1/86400 are not exact in binary, so doubles may differ by up to 4
    // units in the last place; integers and texts must match exactly.
    EXPECT_DOUBLE_EQ(f(), *expected);
  } else {
    EXPECT_EQ(f(), *expected);
  }
}

// Every member of clsTimes for one raw value; nullopt means the overflow error.
struct MemberCase {
  const char* name;
  TimeValue raw;
  // Days from 1899-12-30 with the time of day as the fraction; 1970-01-01 is 25569.
  std::optional<double> oleDate;
  std::optional<int64_t> int64;
  // Seconds from 1970 in 32 bits, which reach from 1901-12-13 to 2038-01-19; instants outside
  // overflow.
  std::optional<int32_t> halvex;
  // Not optional: the stored number is written out even where no calendar text exists, as for the
  // ticks after 9999.
  std::string formatted;
  std::optional<std::string> text;  // FormatTimeText(raw, -1, -1)
};

TEST(TimesTest, MembersConvertTheRawValueOfEveryKind) {
  // The empty value gives 0 on all three scales, although those zeros are different instants, and
  // its time text is that of day 0. Seconds are formatted without padding but ticks with at least
  // five digits, so a zero reads "0" or "00000" by its kind.
  const std::vector<MemberCase> cases = {
      {"empty", TimeValue(), 0.0, 0, 0, "", "12/30/1899 00:00:00 GMT"},
      {"seconds 0", TimeValue::FromSeconds(0), 25569.0, 116444736000000000, 0, "0",
       "01/01/1970 00:00:00 GMT"},
      {"seconds 2005", TimeValue::FromSeconds(1104537600), 38353.0, kTicks2005, 1104537600,
       "1104537600", "01/01/2005 00:00:00 GMT"},
      {"seconds -1", TimeValue::FromSeconds(-1), 25569.0 - 1.0 / 86400, 116444735990000000, -1,
       "-1", "12/31/1969 23:59:59 GMT"},
      {"seconds min", TimeValue::FromSeconds(kMin32), 25569.0 - 2147483648.0 / 86400,
       94969899520000000, kMin32, "-2147483648", "12/13/1901 20:45:52 GMT"},
      {"seconds max", TimeValue::FromSeconds(kMax32), 25569.0 + 2147483647.0 / 86400,
       137919572470000000, kMax32, "2147483647", "01/19/2038 03:14:07 GMT"},
      // The date keeps the 0.4567 ms left beside the rounded millisecond part.
      {"ticks with millis", TimeValue::FromTicks(127490112001234567), 38353.0 + 0.0004567 / 86400,
       127490112001234567, 1104537600, "127490112001234567", "01/01/2005 00:00:00.123 GMT"},
      {"ticks 0", TimeValue::FromTicks(0), -109205.0, 0, std::nullopt, "00000",
       "01/01/1601 00:00:00.000 GMT"},
      {"ticks after 9999", TimeValue::FromTicks(2700000000000000000), std::nullopt,
       2700000000000000000, std::nullopt, "2700000000000000000", std::nullopt},
      {"date noon 2005", TimeValue::FromDate(38353.5), 38353.5, 127490544000000000, 1104580800,
       "38353.5", "01/01/2005 12:00:00 GMT"},
      // A negative day count is the instant that many days before 1899-12-30.
      {"date negative", TimeValue::FromDate(-1.25), -1.25, 94352040000000000, std::nullopt, "-1.25",
       "12/28/1899 18:00:00 GMT"},
  };
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.name);
    clsTimes t;
    // All the members read below derive their results from Raw, so storing it is the only setup a
    // case needs.
    t.Raw = c.raw;
    ExpectResult<double>(c.oleDate, [&] { return t.OleDate(); });
    ExpectResult<int64_t>(c.int64, [&] { return t.Int64(); });
    ExpectResult<int32_t>(c.halvex, [&] { return t.Halvex(); });
    EXPECT_EQ(t.FormattedString(), c.formatted);
    ExpectResult<std::string>(c.text, [&] { return FormatTimeText(t.Raw, -1, -1); });
  }
}

TEST(TimesTest, RawKeepsTheKindItWasStoredIn) {
  EXPECT_EQ(TimeValue::FromSeconds(0).Kind(), TimeKind::Seconds);
  EXPECT_FALSE(TimeValue::FromSeconds(0).IsEmpty());
  EXPECT_EQ(TimeValue::FromTicks(0).Kind(), TimeKind::Ticks);
  EXPECT_EQ(TimeValue::FromDate(0.0).Kind(), TimeKind::Date);
  EXPECT_TRUE(TimeValue().IsEmpty());
  EXPECT_NE(TimeValue::FromSeconds(0), TimeValue());
  // Equality includes the kind: the same number on two scales is not the same value.
  EXPECT_NE(TimeValue::FromSeconds(0), TimeValue::FromTicks(0));
}

// Texts of tick counts: the whole second of the count, then its rounded millisecond part.
struct TicksTextCase {
  int64_t ticks;
  std::optional<std::string> text;
};

// The second is cut towards zero and the rest rounded to milliseconds, halves to even, with no
// carry. 9995000 ticks are 999.5 ms and print as .1000, while 9985000 and 9975000 both give .998.
// Below zero the rest is negative: -70000 keeps second 0 of 1601 and prints .-007.
TEST(TimesTest, TickTextsRoundTheMillisecondsButNeverAdvanceTheSecond) {
  const std::vector<TicksTextCase> cases = {
      {kTicks2005 + 1234567, "01/01/2005 00:00:00.123 GMT"},
      {kTicks2005 + 9995000, "01/01/2005 00:00:00.1000 GMT"},
      {kTicks2005 + 9985000, "01/01/2005 00:00:00.998 GMT"},
      {kTicks2005 + 9975000, "01/01/2005 00:00:00.998 GMT"},
      {kTicks2005 + 9994999, "01/01/2005 00:00:00.999 GMT"},
      {kTicks2005 + 5000, "01/01/2005 00:00:00.000 GMT"},
      {kTicks2005 + 15000, "01/01/2005 00:00:00.002 GMT"},
      {kTicks2005 + 70000, "01/01/2005 00:00:00.007 GMT"},
      {kTicks2005 - 1, "12/31/2004 23:59:59.1000 GMT"},
      {kTicks2005 + 86399 * int64_t{10000000} + 500 * 10000, "01/01/2005 23:59:59.500 GMT"},
      {0, "01/01/1601 00:00:00.000 GMT"},
      // Before 1601 the part beyond the whole second is negative.
      {-1, "01/01/1601 00:00:00.000 GMT"},
      {-70000, "01/01/1601 00:00:00.-007 GMT"},
      {-9995000, "01/01/1601 00:00:00.-1000 GMT"},
      {-10000001, "12/31/1600 23:59:59.000 GMT"},
      {-12345678901234567, "11/18/1561 00:28:30.-123 GMT"},
      {kTicksYear100, "01/01/0100 00:00:00.000 GMT"},
      {kTicksYear100 - 10000000, std::nullopt},
      {kTicksLastSecond, "12/31/9999 23:59:59.000 GMT"},
      {kTicksLastSecond + 9999999, "12/31/9999 23:59:59.1000 GMT"},
      {kTicksYear10000, std::nullopt},
      {2700000000000000000, std::nullopt},
      {kMax64, std::nullopt},
      {kMin64, std::nullopt},
  };
  for (const TicksTextCase& c : cases) {
    SCOPED_TRACE(c.ticks);
    // Text already in the string shows that the function appends, and does not start over.
    std::string out = "prefix,";
    if (c.text) {
      EXPECT_EQ(FormatTimeText(TimeValue::FromTicks(c.ticks), -1, -1), *c.text);
      AppendTicksTimeText(out, c.ticks);
      EXPECT_EQ(out, "prefix," + *c.text);
    } else {
      EXPECT_TRUE(RaisesOverflow([&] { FormatTimeText(TimeValue::FromTicks(c.ticks), -1, -1); }));
      EXPECT_TRUE(RaisesOverflow([&] { AppendTicksTimeText(out, c.ticks); }));
      // A failed append must leave no partial text behind; the caller's string stays as it was.
      EXPECT_EQ(out, "prefix,");
    }
  }
}

TEST(TimesTest, AppendedTickTextsAgreeWithFormatTimeTextAcrossTheRange) {
  // Walks with odd steps visit many seconds, millisecond parts and years: one
  // over the whole calendar, one across 1601 where the remainders change sign.
  struct Walk {
    int64_t from, to, step;
  };
  // The first walk takes 317 values about 31 years apart. The second takes 486 values about 12.3
  // ms apart, from 3 seconds before 1601 to 3 seconds after it. The end value itself is not
  // visited.
  const Walk walks[] = {{kTicksYear100, kTicksLastSecond, 9876543210987653},
                        {-30000000, 30000000, 123457}};
  std::string out;
  for (const Walk& w : walks) {
    for (int64_t t = w.from; t < w.to; t += w.step) {
      out.clear();
      AppendTicksTimeText(out, t);
      // Stops at the first difference, so that one fault does not report hundreds of lines.
      ASSERT_EQ(out, FormatTimeText(TimeValue::FromTicks(t), -1, -1)) << t;
    }
  }
}

struct ArgumentCase {
  TimeValue value;
  // -1 adds " GMT". Both 0 and 1 leave it off, so this is not a plain test for nonzero.
  int32_t gmt;
  // -1 leaves the millisecond part out. Other values are printed as given, with at least three
  // digits and a minus sign before the padding, so -7 becomes .-007.
  int32_t millis;
  std::string text;
};

// Values outside 0 to 999 are neither refused nor carried into the seconds. For ticks, -1 does not
// drop the part either: the last row still ends in .000.
TEST(TimesTest, MillisecondArgumentAndGmtFlag) {
  const TimeValue epoch = TimeValue::FromSeconds(0);
  const std::vector<ArgumentCase> cases = {
      {epoch, -1, 7, "01/01/1970 00:00:00.007 GMT"},
      {epoch, -1, -7, "01/01/1970 00:00:00.-007 GMT"},
      {epoch, -1, 0, "01/01/1970 00:00:00.000 GMT"},
      {epoch, -1, 999, "01/01/1970 00:00:00.999 GMT"},
      {epoch, -1, 1000, "01/01/1970 00:00:00.1000 GMT"},
      {epoch, -1, kMax32, "01/01/1970 00:00:00.2147483647 GMT"},
      {epoch, -1, kMin32, "01/01/1970 00:00:00.-2147483648 GMT"},
      {epoch, 0, -1, "01/01/1970 00:00:00"},
      {epoch, 1, 12, "01/01/1970 00:00:00.012"},
      {TimeValue(), -1, 12, "12/30/1899 00:00:00.012 GMT"},
      {TimeValue::FromDate(38353.5), -1, 250, "01/01/2005 12:00:00.250 GMT"},
      // Ticks carry their own milliseconds; the argument is not used.
      {TimeValue::FromTicks(kTicks2005 + 1234567), -1, 5, "01/01/2005 00:00:00.123 GMT"},
      {TimeValue::FromTicks(kTicks2005), 0, -1, "01/01/2005 00:00:00.000"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatTimeText(c.value, c.gmt, c.millis), c.text);
  }
}

struct DateTextCase {
  double date;
  std::optional<std::string> text;
};

TEST(TimesTest, DateTextsRoundToTheNearestSecondWithinTheCalendarRange) {
  const double second = 1.0 / 86400;
  // The nearest second is taken on both sides of a whole day. The fourth row lies 1e-9 day, or
  // 86.4 microseconds, on the later side of the half second before midnight, so it rounds up to
  // midnight. NaN and the infinities must raise the same error as a date out of range.
  const std::vector<DateTextCase> cases = {
      {38353.0 + 0.4 * second, "01/01/2005 00:00:00 GMT"},
      {38353.0 + 0.6 * second, "01/01/2005 00:00:01 GMT"},
      {38353.0 - 0.4 * second, "01/01/2005 00:00:00 GMT"},
      {-0.5 * second + 1e-9, "12/30/1899 00:00:00 GMT"},
      {-657434.0, "01/01/0100 00:00:00 GMT"},
      {-657434.0 - second, std::nullopt},
      {2958465.0 + 86399 * second, "12/31/9999 23:59:59 GMT"},
      {2958466.0, std::nullopt},
      {1e300, std::nullopt},
      {kNaN, std::nullopt},
      {-kInf, std::nullopt},
  };
  for (const DateTextCase& c : cases) {
    SCOPED_TRACE(c.date);
    ExpectResult<std::string>(c.text,
                              [&] { return FormatTimeText(TimeValue::FromDate(c.date), -1, -1); });
  }
}

TEST(TimesTest, SecondsToTicksAddsMillisExactly) {
  struct Case {
    int32_t seconds, millis;
    int64_t ticks;
  };
  // The result is 116444736000000000 + seconds * 10000000 + millis * 10000. Here a millis of -1 is
  // a real millisecond taken off, not the mark for "none" that FormatTimeText knows. The rows with
  // both arguments at their limits need 64-bit products.
  const std::vector<Case> cases = {
      {0, 500, 116444736005000000},
      {-1, 0, 116444735990000000},
      {0, -1, 116444735999990000},
      {1104537600, 1500, kTicks2005 + 15000000},  // millis beyond 999 are added as they come
      {kMax32, kMax32, 137941047306470000},
      {kMin32, kMin32, 94948424683520000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.millis << " ms");
    EXPECT_EQ(SecondsToTicks(c.seconds, c.millis), c.ticks);
    EXPECT_EQ(TimeToTicks(TimeValue::FromSeconds(c.seconds), c.millis), c.ticks);
  }
  // Only the seconds kind uses the milliseconds.
  EXPECT_EQ(TimeToTicks(TimeValue::FromTicks(kTicks2005), 500), kTicks2005);
  // Empty becomes 0 ticks, not the 94353120000000000 that the date 0.0 gives.
  EXPECT_EQ(TimeToTicks(TimeValue(), 500), 0);
}

TEST(TimesTest, TicksMillisRoundsTheRemainderHalfToEven) {
  struct Case {
    int64_t ticks;
    int32_t millis;
  };
  // What is rounded is the remainder after whole seconds, and it keeps the sign of the count:
  // -15000 ticks are -1.5 ms and give -2, -5000 give 0. The result can therefore be 1000 or -1000,
  // which callers must allow for. At the 64-bit maximum the remainder is 4775807 ticks, or 478 ms.
  const std::vector<Case> cases = {
      {kTicks2005 + 1234567, 123},
      {kTicks2005 + 9995000, 1000},
      {kTicks2005 + 9985000, 998},
      {kTicks2005 + 9975000, 998},
      {kTicks2005 + 9994999, 999},
      {kTicks2005 + 5000, 0},
      {kTicks2005 + 15000, 2},
      {kTicks2005 + 5001, 1},
      {0, 0},
      {-1234567, -123},
      {-9995000, -1000},
      {-5000, 0},
      {-15000, -2},
      {kMax64, 478},
      {kMin64, -478},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(TicksMillis(c.ticks), c.millis);
  }
}

TEST(TimesTest, TicksToSecondsRoundsToFourPlacesThenToWholeSeconds) {
  const int64_t epoch = SecondsToTicks(0, 0);
  struct Case {
    int64_t ticks;
    std::optional<int32_t> seconds;
  };
  // The two roundings do not equal one: 14999800 ticks are 1.49998 s, which becomes 1.5000 and
  // then 2, while 14999000 stay at 1.4999 and give 1. The 32-bit limit applies to the rounded
  // value. 499 ms past the maximum still fit, but 500 go to the even 2147483648 and overflow; at
  // the minimum -500 rounds back to the limit, and -501 does not.
  const std::vector<Case> cases = {
      {127490112001234567, 1104537600},
      {epoch, 0},
      {epoch + 5000000, 0},  // 0.5 s: halves go to even
      {epoch + 15000000, 2},
      {epoch - 5000000, 0},
      {epoch - 15000000, -2},
      {epoch + 14999000, 1},
      {epoch + 14999800, 2},  // 1.49998 is 1.5000 at four places, then even
      {SecondsToTicks(kMax32, 0), kMax32},
      {SecondsToTicks(kMax32, 499), kMax32},
      {SecondsToTicks(kMax32, 500), std::nullopt},
      {SecondsToTicks(kMin32, 0), kMin32},
      {SecondsToTicks(kMin32, -500), kMin32},
      {SecondsToTicks(kMin32, -501), std::nullopt},
      {0, std::nullopt},
      {-1, std::nullopt},
      {kMax64, std::nullopt},
      {kMin64, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    ExpectResult<int32_t>(c.seconds, [&] { return TicksToSeconds(c.ticks); });
    // The same rows again through the function that chooses by kind, which must agree in value and
    // in error.
    ExpectResult<int32_t>(c.seconds, [&] { return TimeToSeconds(TimeValue::FromTicks(c.ticks)); });
  }
}

TEST(TimesTest, DateToSecondsFitsThirtyTwoBits) {
  const double second = 1.0 / 86400;
  struct Case {
    double date;
    std::optional<int32_t> seconds;
  };
  // Halves go to the even second, 0.5 to 0 and 1.5 to 2, on both sides of 1970, although such
  // fractions of a day have no exact binary form. The date 0.0 is an ordinary day, but it lies
  // 2209161600 seconds before 1970, beyond 32 bits.
  const std::vector<Case> cases = {
      {25569.0, 0},
      {38353.0, 1104537600},
      {25569.0 + 0.5 * second, 0},
      {25569.0 + 1.5 * second, 2},
      {25569.0 - 0.5 * second, 0},
      {25569.0 - 1.5 * second, -2},
      {25569.0 + 2147483647.0 * second, kMax32},
      {25569.0 + 2147483648.0 * second, std::nullopt},
      {25569.0 - 2147483648.0 * second, kMin32},
      {25569.0 - 2147483649.0 * second, std::nullopt},
      {0.0, std::nullopt},
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
      {kInf, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    ExpectResult<int32_t>(c.seconds, [&] { return DateToSeconds(c.date); });
    ExpectResult<int32_t>(c.seconds, [&] { return TimeToSeconds(TimeValue::FromDate(c.date)); });
  }
}

TEST(TimesTest, DateToTicksFitsSixtyFourBits) {
  struct Case {
    double date;
    std::optional<int64_t> ticks;
  };
  // The range is judged on the final count, days * 864000000000 + 94353120000000000. For 10674000
  // days the product is 9222336000000000000, just inside 64 bits, and the offset takes it over.
  // For -10784000 days the product is below the minimum and the offset brings it back, so checking
  // the product alone would refuse a valid date.
  const std::vector<Case> cases = {
      {25569.0, 116444736000000000},
      {0.0, 94353120000000000},
      {-109205.0, 0},
      {38353.5, 127490544000000000},
      {10000000.0, 8734353120000000000},
      {10674000.0, std::nullopt},  // the product fits, the sum does not
      {1.1e7, std::nullopt},
      // Below -2^63 before the offset is added, inside the range after it.
      {-10784000.0, -9223022880000000000},
      {-10785000.0, std::nullopt},
      {1e300, std::nullopt},
      {-kInf, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    ExpectResult<int64_t>(c.ticks, [&] { return DateToTicks(c.date); });
    ExpectResult<int64_t>(c.ticks, [&] { return TimeToTicks(TimeValue::FromDate(c.date), 0); });
  }
}

TEST(TimesTest, TicksToDateStaysInTheCalendarRange) {
  struct Case {
    int64_t ticks;
    std::optional<double> date;
  };
  // The rounded millisecond part is left out of the date. The row at the last second has 9999999
  // ticks beyond it, which round to 1000 ms; the one tick of difference that remains is far below
  // what the comparison of doubles can tell. Counts outside the years 100 to 9999 raise, even
  // though a double could hold them.
  const std::vector<Case> cases = {
      {0, -109205.0},
      {116444736000000000, 25569.0},
      {kTicks2005 + 432000000000, 38353.5},
      {kTicksYear100, -657434.0},
      {kTicksYear100 - 10000000, std::nullopt},
      {kTicksLastSecond + 9999999, 2958465.0 + 86399.0 / 86400},
      {kTicksYear10000, std::nullopt},
      {kMax64, std::nullopt},
      {kMin64, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    ExpectResult<double>(c.date, [&] { return TicksToDate(c.ticks); });
    ExpectResult<double>(c.date, [&] { return TimeToDate(TimeValue::FromTicks(c.ticks)); });
  }
  EXPECT_DOUBLE_EQ(SecondsToDate(86400.0), 25570.0);
  // The argument is a double, so it may pass the 32-bit range: -2209161600 seconds are -25569
  // days, which lead back to day 0.
  EXPECT_DOUBLE_EQ(SecondsToDate(-2209161600.0), 0.0);
}

}  // namespace

/*
 * Checks that a time text is read into ticks of 100 ns counted from 1601, or refused with an exact
 * reason. Expected counts come from the calendar in std::chrono rather than from the parser. The
 * reasons are compared as whole strings, so rewording a message means changing its row here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "DateTimeTools.h"
#include "TimeTextParser.h"

namespace {

// The fraction is given in ticks, seven decimals of a second: .123 is 1230000 and .5 is 5000000.
// The date is not checked, so callers must pass a real one.
int64_t Ticks(int year, int month, int day, int hour, int minute, int second, int64_t fraction) {
  const int64_t days =
      std::chrono::sys_days(std::chrono::year(year) / month / day).time_since_epoch().count();
  // chrono counts days from 1970, so the distance from 1601 is added to move the result to the
  // tick scale.
  return kTicks1601To1970 +
         ((days * kSecondsPerDay + hour * 3600 + minute * 60 + second) * 1000) * kTicksPerMilli +
         fraction;
}

TEST(TimeTextParser, TimesInBothForms) {
  const int64_t at = Ticks(2005, 1, 2, 10, 0, 3, 1230000);  // 10:00:03.123
  // An offset is subtracted to reach UTC: 12:00 at +02:00 and 07:30 at -0230 are both 10:00. Seven
  // decimals reach single ticks, so .1234567 lies 4567 ticks after .123.
  const struct {
    const char* text;
    int64_t ticks;
  } cases[] = {
      {"01/02/2005 10:00:03.123", at},
      {"01/02/2005 10:00:03.123 GMT", at},
      {"  01/02/2005 10:00:03.123 gmt  ", at},
      {"01/02/2005 10:00:03.123 UTC", at},
      {"01/02/2005 10:00:03", Ticks(2005, 1, 2, 10, 0, 3, 0)},
      {"01/02/2005 10:00", Ticks(2005, 1, 2, 10, 0, 0, 0)},
      {"01/02/2005", Ticks(2005, 1, 2, 0, 0, 0, 0)},
      {"2005-01-02T10:00:03.123", at},
      {"2005-01-02 10:00:03.123Z", at},
      {"2005-01-02t10:00:03,123z", at},
      {"2005-01-02T10:00:03.1234567", at + 4567},
      {"2005-01-02T10:00:03.5Z", Ticks(2005, 1, 2, 10, 0, 3, 5000000)},
      {"2005-01-02T12:00:03.123+02:00", at},
      {"2005-01-02T07:30:03.123-0230", at},
      {"2005-01-02", Ticks(2005, 1, 2, 0, 0, 0, 0)},
      {"2004-02-29T23:59:59Z", Ticks(2004, 2, 29, 23, 59, 59, 0)},
      {"1601-01-01T00:00:00", 0},
      {"12/31/9999 23:59:59.999", Ticks(9999, 12, 31, 23, 59, 59, 9990000)},
      {"9999-12-31T23:59:59.9999999Z", kTicksCalendarEnd - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A preset text shows that success leaves the caller's string alone.
    std::string error = "untouched";
    EXPECT_EQ(ParseTimeText(c.text, &error), c.ticks);
    EXPECT_EQ(error, "untouched");
  }
}

// Each text that is no time says why.
TEST(TimeTextParser, NoTimeSaysWhy) {
  // A text of neither shape, such as 1/2/2005 or a five-digit year, gets the general hint; once a
  // form is recognised, the faulty part is named. The calendar limits hold after the offset is
  // applied: midnight on 1601-01-01 at +00:01 is a minute too early, though its own date is
  // allowed.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no time given"},
      {"   ", "no time given"},
      {"yesterday",
       "a time is written mm/dd/yyyy hh:nn:ss.ttt or ISO 8601 (yyyy-mm-ddThh:mm:ss.fffZ)"},
      {"1/2/2005",
       "a time is written mm/dd/yyyy hh:nn:ss.ttt or ISO 8601 (yyyy-mm-ddThh:mm:ss.fffZ)"},
      {"02/30/2005 10:00:00", "no day 30 in month 2 of 2005"},
      {"2005-02-29", "no day 29 in month 2 of 2005"},
      {"13/01/2005", "no month 13"},
      {"2005-00-10", "no month 0"},
      {"01/02/2005 24:00:00", "no hour 24"},
      {"01/02/2005 10:60:00", "no minute 60"},
      {"2005-01-02T10:00:60", "no second 60"},
      {"01/02/05", "expected 4 digits for the year, found \"05\""},
      {"2005-01/02", "expected \"-\" after the month"},
      {"01/02-2005", "expected \"/\" after the day"},
      {"2005-01-02T10", "expected \":\" and the minutes after the hour"},
      {"2005-01-02T10:0", "expected 2 digits for the minutes, found \"0\""},
      {"2005-01-02T10:00:", "expected 2 digits for the seconds, found the end"},
      {"2005-01-02T10:00:03.", "no digits after the seconds' point"},
      {"2005-01-02T10:00:03.12345678", "more than 7 digits after the seconds' point"},
      {"2005-01-02T10:00:03 junk", "\" junk\" after the time"},
      {"01/02/2005 10:00:03 CET", "\"CET\" after the time"},
      {"2005-01-02T10:00+1", "expected 2 digits for the offset's hours, found \"1\""},
      {"2005-01-02T10:00+24:00", "no offset of that size"},
      {"1600-12-31", "years before 1601 cannot be shown"},
      {"1601-01-01T00:00:00+00:01", "before 1601-01-01 00:00 UTC"},
      {"9999-12-31T23:59:59-00:01", "after 9999-12-31 UTC"},
      {"10000-01-01",
       "a time is written mm/dd/yyyy hh:nn:ss.ttt or ISO 8601 (yyyy-mm-ddThh:mm:ss.fffZ)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(ParseTimeText(c.text, &error), std::nullopt);
    EXPECT_EQ(error, c.error);
  }
  // Called without a place for the reason, which must not be written to then.
  EXPECT_EQ(ParseTimeText("13/01/2005"), std::nullopt) << "the reason is optional";
}

}  // namespace

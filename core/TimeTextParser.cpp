/*
 * Turns a typed date and time into a tick count, or into a reason why it is none. ParseTimeText
 * trims the blanks and picks one of two forms by where the first separator stands; the form's
 * reader then takes the text piece by piece through a shared Reader. Once the whole text is
 * consumed, Ticks checks the date and does the arithmetic. Failures travel up as empty optionals
 * while their reason stays in the Reader, so a caller may stop without adding one.
 */
#include "TimeTextParser.h"

#include <cctype>
#include <chrono>

#include "DateTimeTools.h"

namespace {

// A reader over the text that keeps the first reason it fails for.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  // The null character at the end matches none of the digits or signs callers look for, so they
  // need no end test of their own.
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  bool Take(char c) {
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // A word in any case.
  bool TakeWord(std::string_view word) {
    // at_ never passes the end, so this unsigned difference cannot wrap.
    if (text_.size() - at_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(text_[at_ + i])) != word[i]) return false;
    }
    at_ += word.size();
    return true;
  }
  void SkipBlanks() {
    while (Take(' ')) {
    }
  }
  // Exactly `digits` decimal digits; `what` names them in the error.
  std::optional<int> Number(int digits, const char* what) {
    // at_ moves only after the last digit, so on failure Rest() quotes the whole field: "1x:30"
    // gives found "1x:30", not "x:30".
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = at_ + static_cast<std::size_t>(i) < text_.size()
                         ? text_[at_ + static_cast<std::size_t>(i)]
                         : '\0';
      if (c < '0' || c > '9') {
        return Fail("expected " + std::to_string(digits) + " digits for " + what + ", found " +
                    Rest());
      }
      value = value * 10 + (c - '0');
    }
    at_ += static_cast<std::size_t>(digits);
    return value;
  }
  // A fraction of a second after its point: 1 to 7 digits, in ticks.
  std::optional<int64_t> Fraction() {
    int64_t ticks = 0;
    int64_t scale = kTicksPerSecond;
    int digits = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      if (++digits > 7) return Fail("more than 7 digits after the seconds' point");
      // Each digit is worth a tenth of the one before. For ".25" the scale goes to 1000000 and
      // then 100000, giving 2000000 + 500000 = 2500000 ticks, a quarter of a second.
      scale /= 10;
      ticks += (text_[at_++] - '0') * scale;
    }
    if (digits == 0) return Fail("no digits after the seconds' point");
    return ticks;
  }
  // What follows the time, when anything does.
  bool End() {
    if (AtEnd()) return true;
    Fail("\"" + std::string(text_.substr(at_)) + "\" after the time");
    return false;
  }

  // Only the first reason is kept, as it lies closest to the cause. The nullopt returned lets
  // readers of any optional type write "return in.Fail(...)".
  std::nullopt_t Fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return std::nullopt;
  }
  const std::string& Error() const { return error_; }

 private:
  std::string Rest() const {
    return AtEnd() ? "the end" : "\"" + std::string(text_.substr(at_)) + "\"";
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
  int64_t fraction = 0;
};

// "hh:nn[:ss[.f...]]"
std::optional<TimeOfDay> ReadTimeOfDay(Reader& in) {
  TimeOfDay t;
  const auto hour = in.Number(2, "the hour");
  if (!hour) return std::nullopt;
  if (!in.Take(':')) return in.Fail("expected \":\" and the minutes after the hour");
  const auto minute = in.Number(2, "the minutes");
  if (!minute) return std::nullopt;
  t.hour = *hour;
  t.minute = *minute;
  if (in.Take(':')) {
    const auto second = in.Number(2, "the seconds");
    if (!second) return std::nullopt;
    t.second = *second;
    if (in.Take('.') || in.Take(',')) {
      const auto fraction = in.Fraction();
      if (!fraction) return std::nullopt;
      t.fraction = *fraction;
    }
  }
  // Ranges are tested after the whole time is read, so a malformed part is reported before an
  // impossible one. 24:00 and a leap second's 60 are both refused.
  if (t.hour > 23) return in.Fail("no hour " + std::to_string(t.hour));
  if (t.minute > 59) return in.Fail("no minute " + std::to_string(t.minute));
  if (t.second > 59) return in.Fail("no second " + std::to_string(t.second));
  return t;
}

// Expects the time of day already in range; the date is checked here, so both forms share the same
// limits.
std::optional<int64_t> Ticks(Reader& in, int year, int month, int day, const TimeOfDay& t,
                             int offsetMinutes) {
  if (year < 1601) return in.Fail("years before 1601 cannot be shown");
  if (month < 1 || month > 12) return in.Fail("no month " + std::to_string(month));
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // ok() knows the month lengths and leap years: 02/29/2024 passes, 02/29/2023 and day 0 do not.
  if (!date.ok()) {
    return in.Fail("no day " + std::to_string(day) + " in month " + std::to_string(month) + " of " +
                   std::to_string(year));
  }
  const int64_t days1970 = std::chrono::sys_days(date).time_since_epoch().count();
  // Local time is ahead of UTC by the offset, so the offset is subtracted: 00:30 at +02:00 is 1800
  // - 7200 = -5400 seconds from that midnight, or 22:30 UTC the day before.
  const int64_t seconds = days1970 * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second -
                          int64_t{offsetMinutes} * 60;
  const int64_t ticks = kTicks1601To1970 + seconds * kTicksPerSecond + t.fraction;
  // An offset can carry the first or last minutes of the calendar outside it.
  if (ticks < 0) return in.Fail("before 1601-01-01 00:00 UTC");
  // The year has four digits, so only an offset can lead here: 9999-12-31T23:30-01:00 is already
  // 00:30 UTC on the next day.
  if (ticks >= kTicksCalendarEnd) return in.Fail("after 9999-12-31 UTC");
  return ticks;
}

// "mm/dd/yyyy[ hh:nn[:ss[.ttt]]][ GMT]"
std::optional<int64_t> ReadListForm(Reader& in) {
  const auto month = in.Number(2, "the month");
  // When the month itself failed, its reason is already recorded and this one is discarded.
  if (!month || !in.Take('/')) return in.Fail("expected \"/\" after the month");
  const auto day = in.Number(2, "the day");
  if (!day) return std::nullopt;
  if (!in.Take('/')) return in.Fail("expected \"/\" after the day");
  const auto year = in.Number(4, "the year");
  if (!year) return std::nullopt;
  TimeOfDay t;
  in.SkipBlanks();
  // The tests also consume the zone word, so a date followed directly by "GMT" skips the time and
  // keeps midnight.
  if (!in.AtEnd() && !in.TakeWord("GMT") && !in.TakeWord("UTC")) {
    const auto time = ReadTimeOfDay(in);
    if (!time) return std::nullopt;
    t = *time;
    in.SkipBlanks();
    // The zone is optional and both words mean an offset of 0, so neither result matters; any
    // other word is left for End to report.
    if (!in.TakeWord("GMT")) in.TakeWord("UTC");
  }
  in.SkipBlanks();
  if (!in.End()) return std::nullopt;
  return Ticks(in, *year, *month, *day, t, 0);
}

// "yyyy-mm-dd[(T| )hh:mm[:ss[.f...]]][Z|(+|-)hh[:]mm]"
std::optional<int64_t> ReadIsoForm(Reader& in) {
  const auto year = in.Number(4, "the year");
  if (!year) return std::nullopt;
  if (!in.Take('-')) return in.Fail("expected \"-\" after the year");
  const auto month = in.Number(2, "the month");
  if (!month) return std::nullopt;
  if (!in.Take('-')) return in.Fail("expected \"-\" after the month");
  const auto day = in.Number(2, "the day");
  if (!day) return std::nullopt;
  TimeOfDay t;
  int offset = 0;
  // A date alone skips this block, so a zone is accepted only after a time of day.
  if (in.Take('T') || in.Take('t') || in.Take(' ')) {
    const auto time = ReadTimeOfDay(in);
    if (!time) return std::nullopt;
    t = *time;
    if (in.Take('Z') || in.Take('z')) {
    } else if (in.Peek() == '+' || in.Peek() == '-') {
      // Peek has seen one of the two signs, so when '+' is not taken the comma expression consumes
      // the '-' and yields -1.
      const int sign = in.Take('+') ? 1 : (in.Take('-'), -1);
      const auto hours = in.Number(2, "the offset's hours");
      if (!hours) return std::nullopt;
      in.Take(':');
      const auto minutes = in.Number(2, "the offset's minutes");
      if (!minutes) return std::nullopt;
      if (*hours > 23 || *minutes > 59) return in.Fail("no offset of that size");
      // The sign covers hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
      offset = sign * (*hours * 60 + *minutes);
    }
  }
  if (!in.End()) return std::nullopt;
  return Ticks(in, *year, *month, *day, t, offset);
}

}  // namespace

std::optional<int64_t> ParseTimeText(std::string_view text, std::string* error) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  Reader in(text);
  std::optional<int64_t> ticks;
  if (text.empty()) {
    in.Fail("no time given");
  } else if (text.size() >= 3 && text[2] == '/') {
    ticks = ReadListForm(in);
  } else if (text.size() >= 5 && text[4] == '-') {
    ticks = ReadIsoForm(in);
  } else {
    in.Fail(std::string("a time is written ") + kTimeTextForms);
  }
  // `error` is left untouched on success.
  if (!ticks && error) *error = in.Error();
  return ticks;
}

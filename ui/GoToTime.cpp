#include "GoToTime.h"

#include <QRegularExpression>
#include <cctype>
#include <chrono>

#include "DateTimeTools.h"

namespace {

// A small reader over the typed text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  bool Take(char c) {
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool TakeWord(std::string_view word) {
    if (text_.size() - at_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(text_[at_ + i])) != word[i]) return false;
    }
    at_ += word.size();
    return true;
  }
  void SkipBlanks() {
    while (!AtEnd() && text_[at_] == ' ') ++at_;
  }
  // Exactly `digits` decimal digits.
  std::optional<int> Number(int digits) {
    if (text_.size() - at_ < static_cast<std::size_t>(digits)) return std::nullopt;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = text_[at_ + static_cast<std::size_t>(i)];
      if (c < '0' || c > '9') return std::nullopt;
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
    while (!AtEnd() && text_[at_] >= '0' && text_[at_] <= '9') {
      if (++digits > 7) return std::nullopt;
      scale /= 10;
      ticks += (text_[at_++] - '0') * scale;
    }
    if (digits == 0) return std::nullopt;
    return ticks;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
  int64_t fraction = 0;
};

// "hh:nn[:ss[.f...]]"
std::optional<TimeOfDay> ReadTimeOfDay(Cursor& in) {
  TimeOfDay t;
  const auto hour = in.Number(2);
  if (!hour || !in.Take(':')) return std::nullopt;
  const auto minute = in.Number(2);
  if (!minute) return std::nullopt;
  t.hour = *hour;
  t.minute = *minute;
  if (in.Take(':')) {
    const auto second = in.Number(2);
    if (!second) return std::nullopt;
    t.second = *second;
    if (in.Take('.') || in.Take(',')) {
      const auto fraction = in.Fraction();
      if (!fraction) return std::nullopt;
      t.fraction = *fraction;
    }
  }
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

std::optional<int64_t> Ticks(int year, int month, int day, const TimeOfDay& t, int offsetMinutes) {
  if (year < 1601 || year > 9999) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  const int64_t days1970 = std::chrono::sys_days(date).time_since_epoch().count();
  const int64_t seconds = days1970 * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second -
                          int64_t{offsetMinutes} * 60;
  const int64_t ticks = kTicks1601To1970 + seconds * kTicksPerSecond + t.fraction;
  // An offset can carry the first or last minutes of the calendar outside it.
  if (ticks < 0 || ticks >= kTicksCalendarEnd) return std::nullopt;
  return ticks;
}

// "mm/dd/yyyy[ hh:nn[:ss[.ttt]]][ GMT]"
std::optional<int64_t> ParseListForm(std::string_view text) {
  Cursor in(text);
  const auto month = in.Number(2);
  if (!month || !in.Take('/')) return std::nullopt;
  const auto day = in.Number(2);
  if (!day || !in.Take('/')) return std::nullopt;
  const auto year = in.Number(4);
  if (!year) return std::nullopt;
  TimeOfDay t;
  in.SkipBlanks();
  if (!in.AtEnd() && !in.TakeWord("GMT") && !in.TakeWord("UTC")) {
    const auto time = ReadTimeOfDay(in);
    if (!time) return std::nullopt;
    t = *time;
    in.SkipBlanks();
    if (!in.TakeWord("GMT")) in.TakeWord("UTC");
  }
  in.SkipBlanks();
  if (!in.AtEnd()) return std::nullopt;
  return Ticks(*year, *month, *day, t, 0);
}

// "yyyy-mm-dd[(T| )hh:mm[:ss[.f...]]][Z|(+|-)hh[:]mm]"
std::optional<int64_t> ParseIsoForm(std::string_view text) {
  Cursor in(text);
  const auto year = in.Number(4);
  if (!year || !in.Take('-')) return std::nullopt;
  const auto month = in.Number(2);
  if (!month || !in.Take('-')) return std::nullopt;
  const auto day = in.Number(2);
  if (!day) return std::nullopt;
  TimeOfDay t;
  int offset = 0;
  if (in.Take('T') || in.Take('t') || in.Take(' ')) {
    const auto time = ReadTimeOfDay(in);
    if (!time) return std::nullopt;
    t = *time;
    if (in.Take('Z') || in.Take('z')) {
    } else if (!in.AtEnd()) {
      const int sign = in.Take('+') ? 1 : (in.Take('-') ? -1 : 0);
      const auto hours = in.Number(2);
      if (sign == 0 || !hours) return std::nullopt;
      in.Take(':');
      const auto minutes = in.Number(2);
      if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
      offset = sign * (*hours * 60 + *minutes);
    }
  }
  if (!in.AtEnd()) return std::nullopt;
  return Ticks(*year, *month, *day, t, offset);
}

}  // namespace

std::optional<int64_t> ParseTimeText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() >= 3 && text[2] == '/') return ParseListForm(text);
  return ParseIsoForm(text);
}

QString TimeOfListLine(const QString& line) {
  static const QRegularExpression time(
      QStringLiteral(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d(\.\d{3})?)"));
  const QRegularExpressionMatch match = time.match(line);
  return match.hasMatch() ? match.captured(0) : QString();
}

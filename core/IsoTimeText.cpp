#include "IsoTimeText.h"

#include <chrono>
#include <cstring>

#include "DateTimeTools.h"

namespace {

constexpr int64_t kMillisPerDay = kSecondsPerDay * kMillisPerSecond;
constexpr std::chrono::sys_days kDay1601{std::chrono::year{1601} / 1 / 1};
// The days (counted from 1601-01-01) of the first and one past the last day
// with a four-digit year.
constexpr int64_t kFirstDay =
    (std::chrono::sys_days{std::chrono::year{1} / 1 / 1} - kDay1601).count();
constexpr int64_t kEndDay =
    (std::chrono::sys_days{std::chrono::year{10000} / 1 / 1} - kDay1601).count();
static_assert(kEndDay * kTicksPerDay == kTicksCalendarEnd);

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Milliseconds since 1601, rounded half to even from ticks.
int64_t RoundedMillis(int64_t ticks) {
  // Quotient and remainder taken apart: millis * 10,000 can leave 64 bits at
  // the lowest tick counts.
  int64_t millis = ticks / kTicksPerMilli;
  int64_t below = ticks % kTicksPerMilli;
  if (below < 0) {
    below += kTicksPerMilli;
    --millis;
  }
  const bool up = below > kTicksPerMilli / 2 || (below == kTicksPerMilli / 2 && (millis & 1) != 0);
  return millis + (up ? 1 : 0);
}

void Digits(char* p, int64_t v, int count) {
  for (int i = count - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

// "yyyy-mm-ddT" of day d since 1601-01-01 (kFirstDay <= d < kEndDay).
void WriteDate(char* p, int64_t d) {
  const std::chrono::year_month_day ymd{kDay1601 + std::chrono::days{d}};
  Digits(p, static_cast<int>(ymd.year()), 4);
  p[4] = '-';
  Digits(p + 5, static_cast<unsigned>(ymd.month()), 2);
  p[7] = '-';
  Digits(p + 8, static_cast<unsigned>(ymd.day()), 2);
  p[10] = 'T';
}

// "hh:mm:ss.mmmZ" of the millisecond of a day.
char* WriteTimeOfDay(char* p, int64_t ms) {
  Digits(p, ms / 3'600'000, 2);
  p[2] = ':';
  Digits(p + 3, ms / 60'000 % 60, 2);
  p[5] = ':';
  Digits(p + 6, ms / 1000 % 60, 2);
  p[8] = '.';
  Digits(p + 9, ms % 1000, 3);
  p[12] = 'Z';
  return p + 13;
}

}  // namespace

char* IsoTimeTexts::Write(char* p, int64_t ticks) {
  // Every tick count rounds to a millisecond count that fits: int64 ticks / 10^4.
  const int64_t millis = RoundedMillis(ticks);
  const int64_t day = FloorDiv(millis, kMillisPerDay);
  if (day < kFirstDay || day >= kEndDay) return p;
  if (day != day_) {
    WriteDate(date_, day);
    day_ = day;
  }
  std::memcpy(p, date_, sizeof date_);
  return WriteTimeOfDay(p + sizeof date_, millis - day * kMillisPerDay);
}

char* WriteIsoTimeText(char* p, int64_t ticks) {
  IsoTimeTexts texts;
  return texts.Write(p, ticks);
}

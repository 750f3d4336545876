#include "IsoTimeText.h"

#include <chrono>
#include <cstring>

#include "DateTimeTools.h"
#include "Digits.h"

namespace {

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

// "yyyy-mm-ddT" of day d since 1601-01-01 (kFirstDay <= d < kEndDay).
void WriteDate(char* p, int64_t d) {
  const std::chrono::year_month_day ymd{kDay1601 + std::chrono::days{d}};
  WriteFourDigits(p, static_cast<uint32_t>(static_cast<int>(ymd.year())));
  p[4] = '-';
  WriteTwoDigits(p + 5, static_cast<unsigned>(ymd.month()));
  p[7] = '-';
  WriteTwoDigits(p + 8, static_cast<unsigned>(ymd.day()));
  p[10] = 'T';
}

}  // namespace

char* IsoTimeTexts::Write(char* p, int64_t ticks) {
  // Every tick count rounds to a millisecond count that fits: int64 ticks / 10^4.
  int64_t millis = RoundedMillis(ticks);
  // The last half millisecond of 9999 would round into a year the form cannot
  // show: it is written as the last instant it can.
  if (ticks < kTicksCalendarEnd && millis >= kTicksCalendarEnd / kTicksPerMilli) --millis;
  const int64_t second = FloorDiv(millis, kMillisPerSecond);
  if (second != second_ && !NextSecond(second) && !SetSecond(second)) return p;
  std::memcpy(p, text_, sizeof text_);
  p += sizeof text_;
  const auto ms = static_cast<uint32_t>(millis - second * kMillisPerSecond);
  p[0] = static_cast<char>('0' + ms / 100);
  WriteTwoDigits(p + 1, ms % 100);
  p[3] = 'Z';
  return p + 4;
}

bool IsoTimeTexts::NextSecond(int64_t second) {
  // Samples a second apart only change the seconds digits.
  if (second != second_ + 1 || seconds_ >= 59 || second_ == INT64_MIN) return false;
  ++seconds_;
  WriteTwoDigits(text_ + 17, static_cast<uint32_t>(seconds_));
  second_ = second;
  return true;
}

bool IsoTimeTexts::SetSecond(int64_t second) {
  const int64_t day = FloorDiv(second, kSecondsPerDay);
  if (day < kFirstDay || day >= kEndDay) return false;
  WriteDate(text_, day);
  const int64_t ofDay = second - day * kSecondsPerDay;
  WriteTwoDigits(text_ + 11, static_cast<uint32_t>(ofDay / 3600));
  text_[13] = ':';
  WriteTwoDigits(text_ + 14, static_cast<uint32_t>(ofDay / 60 % 60));
  text_[16] = ':';
  seconds_ = static_cast<int32_t>(ofDay % 60);
  WriteTwoDigits(text_ + 17, static_cast<uint32_t>(seconds_));
  text_[19] = '.';
  second_ = second;
  return true;
}

char* WriteIsoTimeText(char* p, int64_t ticks) {
  IsoTimeTexts texts;
  return texts.Write(p, ticks);
}

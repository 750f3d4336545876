#pragma once

#include <cstdint>
#include <string>

#include "clsTimes.h"

// Conversions between the kinds of instant. A result that does not fit its kind
// raises the overflow error (6); nothing here catches an error.

inline constexpr int64_t kSecondsPerDay = 86400;
inline constexpr int64_t kTicksPerMilli = 10000;
inline constexpr int64_t kMillisPerSecond = 1000;
inline constexpr int64_t kSeconds1601To1970 = 11644473600LL;
inline constexpr int64_t kTicks1601To1899 = 94353120000000000LL;
inline constexpr int64_t kTicks1601To1970 = 116444736000000000LL;
inline constexpr double kDays1601To1899 = 109205.0;
inline constexpr double kDays1899To1970 = 25569.0;
inline constexpr int64_t kSeconds1899To1970 = 2209161600LL;
inline constexpr int64_t kTicksPerSecond = kTicksPerMilli * kMillisPerSecond;
inline constexpr int64_t kTicksPerDay = kTicksPerSecond * kSecondsPerDay;

// The calendar the time texts can show, as day counts since 1899-12-30:
// 0100-01-01 00:00:00 up to the end of 9999-12-31.
inline constexpr double kFirstDate = -657434.0;
inline constexpr double kEndDate = 2958466.0;
// 10000-01-01 00:00:00 in ticks: the first instant the time text cannot show.
inline constexpr int64_t kTicksCalendarEnd =
    (static_cast<int64_t>(kEndDate) + static_cast<int64_t>(kDays1601To1899)) * kTicksPerDay;

int64_t TimeToTicks(const TimeValue& value, int32_t millis);
double TimeToDate(const TimeValue& value);
int32_t TimeToSeconds(const TimeValue& value);

// Ticks of whole seconds since 1970 plus milliseconds (the time of a 12-byte
// event record). Done in 64 bits, where no pair of 32-bit inputs can
// overflow: the static_assert evaluates the extremes at compile time, which
// would not compile if any step overflowed.
constexpr int64_t SecondsToTicks(int32_t seconds, int32_t millis) {
  return ((int64_t{seconds} + kSeconds1601To1970) * kMillisPerSecond + millis) * kTicksPerMilli;
}
static_assert(SecondsToTicks(INT32_MIN, INT32_MIN) < SecondsToTicks(INT32_MAX, INT32_MAX));
double SecondsToDate(double seconds);
int64_t DateToTicks(double date);
int32_t DateToSeconds(double date);
double TicksToDate(int64_t ticks);
int32_t TicksToSeconds(int64_t ticks);
int32_t TicksMillis(int64_t ticks);

// "mm/dd/yyyy hh:nn:ss", then ".mmm" for ticks (or for millis != -1), then
// " GMT" when gmt is -1.
std::string FormatTimeText(const TimeValue& value, int32_t gmt, int32_t millis);
// The same text appended to out, without a string of its own.
void AppendTimeText(std::string& out, const TimeValue& value, int32_t gmt, int32_t millis);

// Appends exactly FormatTimeText(TimeValue::FromTicks(ticks), -1, -1) to `out`,
// without temporary strings (the sample listing calls it once per sample). On
// an overflow error `out` is left as it was.
void AppendTicksTimeText(std::string& out, int64_t ticks);

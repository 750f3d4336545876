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

int64_t TimeToTicks(const TimeValue& value, int32_t millis);
double TimeToDate(const TimeValue& value);
int32_t TimeToSeconds(const TimeValue& value);

int64_t SecondsToTicks(int32_t seconds, int32_t millis);
double SecondsToDate(double seconds);
int64_t DateToTicks(double date);
int32_t DateToSeconds(double date);
double TicksToDate(int64_t ticks);
int32_t TicksToSeconds(int64_t ticks);
int32_t TicksMillis(int64_t ticks);

// "mm/dd/yyyy hh:nn:ss", then ".mmm" for ticks (or for millis != -1), then
// " GMT" when gmt is -1.
std::string FormatTimeText(const TimeValue& value, int32_t gmt, int32_t millis);

// Appends exactly FormatTimeText(TimeValue::FromTicks(ticks), -1, -1) to `out`,
// without temporary strings (the sample listing calls it once per sample). On
// an overflow error `out` is left as it was.
void AppendTicksTimeText(std::string& out, int64_t ticks);

#include "DateTimeTools.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "Digits.h"
#include "StringTools.h"
#include "TrendError.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000;  // "four places": units of 0.0001 s

// Nearest integer to the exact product x * k, halves to even. The product is
// rounded to double once; only when that rounded product is itself a half does
// the lost remainder (recovered exactly by fma) decide the direction. Valid for
// |x * k| below 2^52, where every half-integer is a double.
double RoundProduct(double x, double k) {
  const double p = x * k;
  double r = std::nearbyint(p);
  if (std::fabs(p - r) == 0.5) {
    const double lost = std::fma(x, k, -p);
    if (lost > 0) {
      r = std::ceil(p);
    } else if (lost < 0) {
      r = std::floor(p);
    }
  }
  return r;
}

// Whole seconds of (x rounded to four places) - offset, halves to even, as a
// 32-bit value. x is a count of seconds held in a double.
int32_t FourPlaceSecondsToInt32(double x, int64_t offsetSeconds) {
  // Anything this far out cannot fit 32 bits; the bound keeps the products exact.
  if (!(std::fabs(x) < 1e11)) RaiseError(kErrOverflow);
  const int64_t units = static_cast<int64_t>(RoundProduct(x, static_cast<double>(kUnitsPerSecond)));
  const int64_t diff = units - offsetSeconds * kUnitsPerSecond;
  int64_t whole = diff / kUnitsPerSecond;
  const int64_t rest = diff % kUnitsPerSecond;
  const int64_t half = kUnitsPerSecond / 2;
  if (rest > half || (rest == half && (whole & 1) != 0)) {
    ++whole;
  } else if (rest < -half || (rest == -half && (whole & 1) != 0)) {
    --whole;
  }
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
    RaiseError(kErrOverflow);
  }
  return static_cast<int32_t>(whole);
}

// ticks / 10,000 (milliseconds with four decimals), converted to the nearest double.
double TicksAsMillis(int64_t ticks) {
  constexpr int64_t kExact = int64_t{1} << 53;
  if (ticks > -kExact && ticks < kExact) {
    return static_cast<double>(ticks) / static_cast<double>(kTicksPerMilli);
  }
  // Too many digits for one double: whole milliseconds (exact) plus the fraction.
  const int64_t whole = ticks / kTicksPerMilli;
  const int64_t rest = ticks % kTicksPerMilli;
  return static_cast<double>(whole) +
         static_cast<double>(rest) / static_cast<double>(kTicksPerMilli);
}

// "mm/dd/yyyy hh:nn:ss" of the instant `secondsSince1899` after 1899-12-30 00:00:00.
char* WriteDateTime(char* p, int64_t secondsSince1899) {
  using namespace std::chrono;
  constexpr sys_days kEpoch1899{year{1899} / December / 30};
  const sys_seconds instant = kEpoch1899 + std::chrono::seconds{secondsSince1899};
  const sys_days day = floor<days>(instant);
  const year_month_day ymd{day};
  const hh_mm_ss<std::chrono::seconds> time{instant - day};
  p = WriteTwoDigits(p, static_cast<unsigned>(ymd.month()));
  *p++ = kDateSeparator;
  p = WriteTwoDigits(p, static_cast<unsigned>(ymd.day()));
  *p++ = kDateSeparator;
  const unsigned y = static_cast<unsigned>(static_cast<int>(ymd.year()));  // 100 to 9999
  p = WriteTwoDigits(p, y / 100);
  p = WriteTwoDigits(p, y % 100);
  *p++ = ' ';
  p = WriteTwoDigits(p, static_cast<unsigned>(time.hours().count()));
  *p++ = kTimeSeparator;
  p = WriteTwoDigits(p, static_cast<unsigned>(time.minutes().count()));
  *p++ = kTimeSeparator;
  p = WriteTwoDigits(p, static_cast<unsigned>(time.seconds().count()));
  return p;
}

// "." and the milliseconds with at least three digits, a minus sign in front.
char* WriteMillis(char* p, int32_t millis) {
  *p++ = kDecimalSeparator;
  uint32_t magnitude = static_cast<uint32_t>(millis);
  if (millis < 0) {
    *p++ = '-';
    magnitude = 0u - magnitude;
  }
  if (magnitude < 1000) {
    p[0] = static_cast<char>('0' + magnitude / 100);
    return WriteTwoDigits(p + 1, magnitude % 100);
  }
  return std::to_chars(p, p + 10, magnitude).ptr;
}

// The whole second nearest to the day count d, counted from 1899-12-30, checked
// against the calendar range so that the year always has four digits.
int64_t DateToWholeSeconds(double d) {
  if (!(d > kFirstDate - 1.0 && d < kEndDate + 1.0)) RaiseError(kErrOverflow);
  const int64_t seconds =
      static_cast<int64_t>(RoundProduct(d, static_cast<double>(kSecondsPerDay)));
  constexpr int64_t kFirst = static_cast<int64_t>(kFirstDate) * kSecondsPerDay;
  constexpr int64_t kEnd = static_cast<int64_t>(kEndDate) * kSecondsPerDay;
  if (seconds < kFirst || seconds >= kEnd) RaiseError(kErrOverflow);
  return seconds;
}

char* WriteGmt(char* p) {
  std::memcpy(p, " GMT", 4);
  return p + 4;
}

constexpr std::size_t kTimeTextMax = 19 + 1 + 1 + 10 + 4;  // date time, ".", "-", digits, GMT

// Writes the whole text before anything reaches the caller's string, so a
// failure leaves it untouched.
std::size_t WriteTimeText(char* buf, const TimeValue& value, int32_t gmt, int32_t millis) {
  char* p = WriteDateTime(buf, DateToWholeSeconds(TimeToDate(value)));
  if (value.Kind() == TimeKind::Ticks) {
    p = WriteMillis(p, TicksMillis(value.Ticks()));
  } else if (millis != -1) {
    p = WriteMillis(p, millis);
  }
  if (gmt == -1) p = WriteGmt(p);
  return static_cast<std::size_t>(p - buf);
}

}  // namespace

int64_t TimeToTicks(const TimeValue& value, int32_t millis) {
  switch (value.Kind()) {
    case TimeKind::Ticks:
      return value.Ticks();
    case TimeKind::Date:
      return DateToTicks(value.Date());
    case TimeKind::Seconds:
      return SecondsToTicks(value.Seconds(), millis);
    case TimeKind::Empty:
      break;
  }
  return 0;
}

double TimeToDate(const TimeValue& value) {
  switch (value.Kind()) {
    case TimeKind::Ticks:
      return TicksToDate(value.Ticks());
    case TimeKind::Date:
      return value.Date();
    case TimeKind::Seconds:
      return SecondsToDate(value.Seconds());
    case TimeKind::Empty:
      break;
  }
  return 0.0;
}

int32_t TimeToSeconds(const TimeValue& value) {
  switch (value.Kind()) {
    case TimeKind::Ticks:
      return TicksToSeconds(value.Ticks());
    case TimeKind::Date:
      return DateToSeconds(value.Date());
    case TimeKind::Seconds:
      return value.Seconds();
    case TimeKind::Empty:
      break;
  }
  return 0;
}

double SecondsToDate(double seconds) {
  return seconds / static_cast<double>(kSecondsPerDay) + kDays1899To1970;
}

int64_t DateToTicks(double date) {
  const double p = date * static_cast<double>(kSecondsPerDay) *
                   static_cast<double>(kMillisPerSecond) * static_cast<double>(kTicksPerMilli);
  const double whole = std::nearbyint(p);
  int64_t result = 0;
  if (whole >= -0x1p63 && whole < 0x1p63) {
    if (__builtin_add_overflow(static_cast<int64_t>(whole), kTicks1601To1899, &result)) {
      RaiseError(kErrOverflow);
    }
    return result;
  }
  // Below -2^63 the offset can still bring the sum back into range.
  if (whole < -0x1p63 && whole >= -0x1p64) {
    const double below = -0x1p63 - whole;  // exact: both within a factor of two
    if (below <= static_cast<double>(kTicks1601To1899)) {
      return std::numeric_limits<int64_t>::min() + (kTicks1601To1899 - static_cast<int64_t>(below));
    }
  }
  RaiseError(kErrOverflow);  // NaN, infinities and all other results outside 64 bits
}

int32_t DateToSeconds(double date) {
  return FourPlaceSecondsToInt32(date * static_cast<double>(kSecondsPerDay), kSeconds1899To1970);
}

int32_t TicksMillis(int64_t ticks) {
  const int64_t rest = ticks % kTicksPerSecond;  // the ticks beyond the whole second, truncated
  int64_t millis = rest / kTicksPerMilli;
  const int64_t part = rest % kTicksPerMilli;
  const int64_t half = kTicksPerMilli / 2;
  if (part > half || (part == half && (millis & 1) != 0)) {
    ++millis;
  } else if (part < -half || (part == -half && (millis & 1) != 0)) {
    --millis;
  }
  return static_cast<int32_t>(millis);
}

double TicksToDate(int64_t ticks) {
  // Dropping the rounded millisecond part first keeps the date within half a
  // millisecond of the whole second, so the text shows that second.
  const int64_t q = ticks - int64_t{TicksMillis(ticks)} * kTicksPerMilli;
  const double date = TicksAsMillis(q) / static_cast<double>(kMillisPerSecond) /
                          static_cast<double>(kSecondsPerDay) -
                      kDays1601To1899;
  if (!(date >= kFirstDate && date < kEndDate)) RaiseError(kErrOverflow);
  return date;
}

int32_t TicksToSeconds(int64_t ticks) {
  return FourPlaceSecondsToInt32(TicksAsMillis(ticks) / static_cast<double>(kMillisPerSecond),
                                 kSeconds1601To1970);
}

std::string FormatTimeText(const TimeValue& value, int32_t gmt, int32_t millis) {
  char buf[kTimeTextMax];
  return std::string(buf, WriteTimeText(buf, value, gmt, millis));
}

void AppendTimeText(std::string& out, const TimeValue& value, int32_t gmt, int32_t millis) {
  char buf[kTimeTextMax];
  out.append(buf, WriteTimeText(buf, value, gmt, millis));
}

void AppendTicksTimeText(std::string& out, int64_t ticks) {
  // TicksToDate keeps the date within half a millisecond of the whole second of
  // the count, so the text always shows that second. When the second lies more
  // than a second inside the calendar range the date cannot fail its range
  // check either, and the second is written directly. Counts near the ends take
  // the full conversion, which decides the range.
  constexpr int64_t kFirstSecond =
      static_cast<int64_t>(kFirstDate + kDays1601To1899) * kSecondsPerDay;
  constexpr int64_t kEndSecond = static_cast<int64_t>(kEndDate + kDays1601To1899) * kSecondsPerDay;
  constexpr int64_t kSeconds1601To1899 = kTicks1601To1899 / kTicksPerSecond;
  const int64_t whole = ticks / kTicksPerSecond;  // truncated, as in TicksMillis
  char buf[kTimeTextMax];
  if (whole > kFirstSecond && whole < kEndSecond - 1) {
    char* p = WriteDateTime(buf, whole - kSeconds1601To1899);
    p = WriteMillis(p, TicksMillis(ticks));
    p = WriteGmt(p);
    out.append(buf, static_cast<std::size_t>(p - buf));
    return;
  }
  out.append(buf, WriteTimeText(buf, TimeValue::FromTicks(ticks), -1, -1));
}

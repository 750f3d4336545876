#pragma once

#include <cstdint>
#include <string>

// The kinds in which an instant can be stored.
enum class TimeKind {
  Empty,    // nothing stored yet
  Ticks,    // 64-bit count of 100 ns units since 1601-01-01 00:00:00 UTC
  Date,     // calendar date: days since 1899-12-30 00:00:00, fraction = time of day
  Seconds,  // 32-bit whole seconds since 1970-01-01 00:00:00 UTC
};

// One raw instant, kept exactly in the kind in which it was stored.
class TimeValue {
 public:
  TimeValue() = default;  // empty
  static TimeValue FromTicks(int64_t ticks);
  static TimeValue FromDate(double date);
  static TimeValue FromSeconds(int32_t seconds);

  TimeKind Kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == TimeKind::Empty; }
  // The stored number; each is meaningful only for its own kind (0 otherwise).
  int64_t Ticks() const { return ticks_; }
  double Date() const { return date_; }
  int32_t Seconds() const { return seconds_; }

  bool operator==(const TimeValue&) const = default;

 private:
  TimeKind kind_ = TimeKind::Empty;
  int64_t ticks_ = 0;
  double date_ = 0.0;
  int32_t seconds_ = 0;
};

// A time value of a header: the raw instant, given in every kind on demand.
// Nothing is converted when a value is stored; each read converts from Raw.
class clsTimes {
 public:
  TimeValue Raw;

  double OleDate() const;               // TimeToDate(Raw)
  int64_t Int64() const;                // TimeToTicks(Raw, 0)
  int32_t Halvex() const;               // TimeToSeconds(Raw)
  std::string FormattedString() const;  // the raw value as text; empty when empty
};

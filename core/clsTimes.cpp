/*
 * Stores an instant in the one field of its kind and converts it only when it is read, as a date,
 * ticks, seconds or text.
 */
#include "clsTimes.h"

#include "DateTimeTools.h"
#include "DoubleText.h"
#include "StringTools.h"

// The other fields keep their zeros, so the defaulted operator== finds two values of one kind
// equal exactly when their numbers are.
TimeValue TimeValue::FromTicks(int64_t ticks) {
  TimeValue v;
  v.kind_ = TimeKind::Ticks;
  v.ticks_ = ticks;
  return v;
}

TimeValue TimeValue::FromDate(double date) {
  TimeValue v;
  v.kind_ = TimeKind::Date;
  v.date_ = date;
  return v;
}

TimeValue TimeValue::FromSeconds(int32_t seconds) {
  TimeValue v;
  v.kind_ = TimeKind::Seconds;
  v.seconds_ = seconds;
  return v;
}

double clsTimes::OleDate() const { return TimeToDate(Raw); }

int64_t clsTimes::Int64() const { return TimeToTicks(Raw, 0); }

int32_t clsTimes::Halvex() const { return TimeToSeconds(Raw); }

std::string clsTimes::FormattedString() const {
  switch (Raw.Kind()) {
    case TimeKind::Ticks:
      return Int64Text(Raw.Ticks());
    case TimeKind::Date:
      return DoubleText(Raw.Date());  // the standard text of the day count
    case TimeKind::Seconds:
      return IntegerText(Raw.Seconds());
    case TimeKind::Empty:
      break;
  }
  return std::string();
}

#pragma once

#include <QString>
#include <cstdint>

#include "ChartSeries.h"

// The texts the chart reads out: the hover's line for a sample of a series,
// and what lies between the two measuring cursors.

// "NAME.000 <tab> <the sample's list line>", with the units where the line has
// none; in local time followed by the sample's local time and zone.
QString ReadoutLine(const ChartSeries& series, const EnvelopeSample& sample, bool localTime);

// The time of a cursor as the readout shows it: ISO 8601 UTC, or local time
// with its zone.
QString CursorTimeText(int64_t ticks, bool localTime);
// A time difference: "0.250 s", "1:02:03.500", "3 d 04:05:06.000".
QString DurationText(int64_t ticks);

// The statistics of one series between the cursors, from the envelope.
struct CursorStats {
  std::optional<double> At[2];  // the value of the sample nearest each cursor
  int64_t Count = 0;            // valid samples between them, both included
  double Least = 0, Greatest = 0, Mean = 0;
};
CursorStats MeasureSeries(const ChartSeries& series, int64_t a, int64_t b);

// The time between the cursors, then for each shown series a line with the
// value difference and the count, least, greatest and mean between them.
QString MeasurementText(const ChartScene& scene, int64_t a, int64_t b, bool localTime);

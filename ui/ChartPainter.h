#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "ChartAxes.h"
#include "TrendEnvelope.h"

class QPainter;

// What the chart shows besides the trend itself.
struct ChartMarks {
  bool localTime = false;  // axis in the system's local time instead of UTC
  // The tick range of the list's current page, highlighted.
  std::optional<std::pair<int64_t, int64_t>> page;
  // The sample selected in the list, marked.
  std::optional<EnvelopeSample> selected;
};

// Where the last paint put things, for the mouse: the plot area and the value
// range drawn in it.
struct ChartLayout {
  QRect plot;
  double lo = 0, hi = 1;
  int ToY(double value) const;
};

// Draws the chart of a trend over the view into area: time and value axes, the
// min-max envelope where a pixel column holds more than one sample and the line
// through the samples where it holds fewer, NA and GATED as gaps marked in a
// thin band, the uninitialized region shaded, the data files' boundaries of a
// history file, the page range and the selected sample. The same code paints
// the window's chart and the exported image.
ChartLayout PaintChart(QPainter& painter, const QRect& area, const TrendEnvelope& trend,
                       TimeView view, const ChartMarks& marks);

// The whole range a chart of the trend shows: its samples' times with a little
// room on either side; an empty trend gives an hour from its data file's start.
TimeView WholeView(const TrendEnvelope& trend);

// Ticks to add to UTC for the system's local time at tick count t.
int64_t LocalOffsetTicks(int64_t t);
// "UTC", or the local zone's abbreviation at t.
QString ZoneName(bool localTime, int64_t t);

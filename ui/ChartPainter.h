#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ChartSeries.h"
#include "ChartTimeAxis.h"
#include "ChartValueAxis.h"

class QFontMetrics;
class QPainter;
class SeriesReadings;
class ThreadTeam;

// What the chart shows besides the series themselves.
struct ChartMarks {
  bool localTime = false;  // axis in the system's local time instead of UTC
  // The tick range of the list's current page, highlighted.
  std::optional<std::pair<int64_t, int64_t>> page;
  // The sample selected in the list (a sample of the opened trend), marked.
  std::optional<EnvelopeSample> selected;
  // The measuring cursors.
  std::optional<int64_t> cursorA, cursorB;
};

// The shown series of one units text on their value axis, and the band of the
// plot they are drawn in. Where the bands would be too low for their labels,
// two axes share one band, the second with its labels on the right.
struct ChartLane {
  QRect rect;
  QString units;
  ValueScale scale;
  std::vector<int> series;  // indexes into the scene's series
  bool right = false;
  // The value labels drawn, each at its top edge from the lane's top.
  std::vector<PlacedLabel> labels;
  double ToY(double value) const;
  double ValueAtY(double y) const;
};

struct ChartLegendEntry {
  QRect rect;
  int series;
};

// Where the last paint put things, for the mouse.
struct ChartLayout {
  QRect plot;  // all lanes, one above the other
  std::vector<ChartLane> lanes;
  std::vector<ChartLegendEntry> legend;
  // The lane at a point (of two sharing a band, the right one on its right
  // half), or null.
  const ChartLane* LaneAt(const QPoint& at) const;
  int LegendAt(const QPoint& at) const;  // the series, or -1
};

// Draws the chart of the scene's series over the view into area: a legend
// entry for every series; one lane for each units text of the shown ones, with
// its value axis; the time axis with the date and the clock below; for each
// series the min-max envelope where a device pixel column holds more than one
// sample and the line through the samples (on to the neighbours outside the
// view) where it holds fewer; NA, GATED and non-finite values as gaps marked
// in a thin band; uninitialized stretches shaded; the page range, the
// selected sample and the cursors. The same code paints the window's chart and
// the exported image. The series are read and painted on the team's threads
// (a window that paints many frames keeps one); without a team, on threads
// of a team made for the one call. readings: what the window keeps of each
// frame's reads for the next (SeriesReadings), or null.
ChartLayout PaintChart(QPainter& painter, const QRect& area, const ChartScene& scene, TimeView view,
                       const ChartMarks& marks, const ChartColours& colours,
                       ThreadTeam* team = nullptr, SeriesReadings* readings = nullptr);

// The least height of a lane that gives its axis four value labels or more
// for any range, in the font of `metrics`.
int LeastLaneHeight(const QFontMetrics& metrics);
// The least height of a chart drawn in the font of `metrics` whose legend is
// one row, that still gives every axis four value labels with up to `bands`
// bands (two axes share a band, left and right).
int LeastChartHeight(const QFontMetrics& metrics, int bands);

// The clock of the chart: UTC, or the system's local time.
ChartClock ChartClockOf(bool localTime);
// Ticks to add to UTC for the system's local time at tick count t.
int64_t LocalOffsetTicks(int64_t t);
// "UTC", or the local zone's abbreviation at t (its offset where it has none).
QString ZoneName(bool localTime, int64_t t);

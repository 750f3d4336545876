#pragma once

// The chart's time axis, kept free of painting so that it can be checked by
// itself: the visible time range with its zoom and pan, and the time ticks
// with their labels at every zoom from millennia to milliseconds, in UTC or in
// a local clock whose offset changes (daylight saving). Every tick count of 64
// bits works: spans and positions are taken in 128 bits or saturate.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The visible closed tick range [T0, T1] of the time axis.
struct TimeView {
  int64_t T0 = 0;
  int64_t T1 = 0;
  bool operator==(const TimeView&) const = default;
};

// The narrowest view: a few milliseconds, so single samples can be told apart.
inline constexpr int64_t kMinViewTicks = 50'000;  // 5 ms

// T1 - T0 + 1 as a double: up to 2^64, never overflowing.
double ViewSpan(TimeView view);
// a + b and a - b held inside the 64-bit range.
int64_t SaturatingAdd(int64_t a, int64_t b);
int64_t SaturatingSub(int64_t a, int64_t b);
// The tick halfway through the view.
int64_t MiddleOf(TimeView view);

// Limits of a view over the whole range `all`: never narrower than
// kMinViewTicks, never wider than all, never outside it.
TimeView ClampView(TimeView view, TimeView all);
// Zooms by factor (below 1 zooms in) keeping the tick `anchor` where it is on
// the screen.
TimeView ZoomView(TimeView view, int64_t anchor, double factor, TimeView all);
// Moves by ticks (positive: later), keeping the width.
TimeView PanView(TimeView view, int64_t ticks, TimeView all);
// The range a chart of samples from `first` to `last` shows: a hundredth of
// that as room on either side (a second around a single instant), held inside
// the 64-bit range.
TimeView WholeRange(int64_t first, int64_t last);
// The view moved as little as it takes to show tick t, its width kept.
TimeView ViewShowing(TimeView view, int64_t t, TimeView all);
// The tick count at pixel x of a plot `width` pixels wide (x = 0: T0, x =
// width: T1 + 1), held inside the 64-bit range, and the other way round.
int64_t TicksAtPixel(TimeView view, double x, double width);
double PixelOfTicks(TimeView view, int64_t ticks, double width);

// The clock the axis shows: the ticks to add to UTC at UTC instant t, and the
// name of the clock at t ("UTC", "CET", "UTC+05:30").
struct ChartClock {
  std::function<int64_t(int64_t)> Offset;
  std::function<std::string(int64_t)> Name;
  static ChartClock Utc();
};

struct TimeTick {
  int64_t Ticks;  // UTC
  std::string Label;
};

// The labels of the time axis for a view drawn `width` pixels wide. Ticks lie
// at least minSpacing pixels apart, on whole steps of the shown clock: the
// finest of 1, 2, 5, 10, 20, 50, 100, 200, 500 ms; 1, 2, 5, 10, 15, 30 s;
// 1, 2, 5, 10, 15, 30 min; 1, 3, 6, 12 h; 1, 2, 7 days; 1, 3, 6 months;
// 1, 2, 5, 10, ... 10,000 years that keeps them apart. Their labels show what
// changes at that step ("2005", "2005-03", "2005-03-14", "14:30", "14:30:15",
// "14:30:15.250"); a tick at the clock's midnight shows its date. Where the
// clock's offset changes inside the view, each part has ticks on its own whole
// steps: the hour repeated in autumn gets its tick, and a tick that would come
// closer than 3/4 of minSpacing to the one before is left out.
//
// Parts: below the ticks, one label for every stretch of one date and one
// clock offset (with day steps and longer: of one offset), at its start, naming
// the date when the ticks are finer than a day and the clock's name:
// "2005-03-27 CET", then "2005-03-27 CEST". So the date and the zone show at
// every zoom.
struct TimeAxis {
  int64_t Step = 0;  // in ticks, a month counting 30 days and a year 365
  std::vector<TimeTick> Ticks;
  std::vector<TimeTick> Parts;
};
TimeAxis MakeTimeAxis(TimeView view, double width, double minSpacing, const ChartClock& clock);

// A label placed along an axis: its text and its left (or top) edge.
struct PlacedLabel {
  double At;
  std::string Text;
};
// Labels centred on their positions (or, with centred false, starting there),
// moved inside [0, length] and left out where one would come closer than gap
// to the one kept before it. size(text) measures a label along the axis.
// The labels may come in any order; they are returned by position.
std::vector<PlacedLabel> PlaceLabels(std::vector<std::pair<double, std::string>> labels,
                                     double length, double gap, bool centred,
                                     const std::function<double(const std::string&)>& size);

#pragma once

// The chart's axis arithmetic, kept free of painting so that it can be checked
// by itself: the visible time range and its zoom and pan, the time ticks and
// their labels at every zoom from centuries to milliseconds, and the value
// ticks.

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

// Limits of a view over the whole range `all`: never narrower than
// kMinViewTicks, never wider than all, never outside it.
TimeView ClampView(TimeView view, TimeView all);
// Zooms by factor (below 1 zooms in) keeping the tick `anchor` where it is on
// the screen.
TimeView ZoomView(TimeView view, int64_t anchor, double factor, TimeView all);
// Moves by ticks (positive: later), keeping the width.
TimeView PanView(TimeView view, int64_t ticks, TimeView all);
// The tick count at pixel x of a plot `width` pixels wide (x = 0: T0, x =
// width: T1 + 1), and the other way round.
int64_t TicksAtPixel(TimeView view, double x, double width);
double PixelOfTicks(TimeView view, int64_t ticks, double width);

struct TimeTick {
  int64_t Ticks;
  std::string Label;
};

// Ticks of the time axis for a view drawn `width` pixels wide, at least
// minSpacing pixels apart: the finest of the steps 1, 2, 5, 10, 20, 50, 100,
// 200, 500 ms; 1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 3, 6, 12 h;
// 1, 2, 7 days; 1, 3, 6 months; 1, 2, 5, 10, ... years that keeps them apart.
// Ticks fall on whole steps of the shown clock: offset(t) gives the ticks to
// add to UTC for that clock at t (0 for UTC). Labels show what changes at that
// step: "2005", "2005-03", "2005-03-14", "14:30", "14:30:15", "14:30:15.250".
std::vector<TimeTick> TimeTicks(TimeView view, double width, double minSpacing,
                                const std::function<int64_t(int64_t)>& offset);

// The step TimeTicks takes, in ticks (a month counts 30 days, a year 365).
int64_t TimeTickStep(TimeView view, double width, double minSpacing);

// Value ticks: round numbers (1, 2 or 5 times a power of ten) from lo to hi,
// about `count` of them.
std::vector<double> ValueTicks(double lo, double hi, int count);

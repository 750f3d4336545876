// The chart's view and axis arithmetic driven by numbers read from an input.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "ChartTimeAxis.h"
#include "ChartValueAxis.h"
#include "TrendHarnessStages.h"

namespace trendfuzz {
namespace {

// Numbers taken from the front of the input; zero once it is used up.
class NumberReader {
 public:
  explicit NumberReader(std::string_view input) : input_(input) {}
  // The bytes go through a zeroed array, so a short rest still makes a number: with two bytes
  // left, an int64_t takes those two and six zeros. Any bit pattern can come out, so a double may
  // be NaN or infinite.
  template <class T>
  T Next() {
    T value{};
    unsigned char bytes[sizeof(T)] = {};
    const std::size_t n = std::min(sizeof(T), input_.size());
    std::memcpy(bytes, input_.data(), n);
    input_.remove_prefix(n);
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  // A double in [lo, hi].
  double Between(double lo, double hi) {
    // Two input bytes choose one of 65536 steps: 0 gives lo, 65535 gives hi. Used-up input
    // therefore gives lo, not zero.
    return lo + (hi - lo) * (static_cast<double>(Next<uint16_t>()) / 65535.0);
  }

 private:
  std::string_view input_;
};

// A double as the shortest text that reads back as it (std::to_string shows a
// denormal as 0.000000).
std::string Exact(double v) {
  char text[32];
  // to_chars writes no terminator, so the string is built from the start of the buffer and the end
  // pointer it returns.
  return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

std::string Shown(TimeView v) {
  return "[" + std::to_string(v.T0) + ", " + std::to_string(v.T1) + "]";
}

// Both ends are inclusive, and a reversed view fails even when its ends lie within the range.
bool Inside(TimeView v, TimeView all) { return v.T0 <= v.T1 && v.T0 >= all.T0 && v.T1 <= all.T1; }

TimeView Ordered(int64_t a, int64_t b) { return {std::min(a, b), std::max(a, b)}; }

void CheckViews(RunResult& result, NumberReader& in) {
  // C++ does not fix which of the two reads runs first; Ordered gives the same view either way.
  const TimeView all = Ordered(in.Next<int64_t>(), in.Next<int64_t>());
  const TimeView asked = Ordered(in.Next<int64_t>(), in.Next<int64_t>());
  const TimeView view = ClampView(asked, all);
  const std::string what = "view " + Shown(asked) + " in " + Shown(all);
  // The steps below build on this view, and std::clamp needs its T0 not to exceed its T1, so a bad
  // clamp ends the check here.
  if (!Inside(view, all)) {
    result.Violation(what + ": clamped to " + Shown(view));
    return;
  }
  // A range shorter than kMinViewTicks cannot hold the narrowest view, so then its own span is the
  // limit.
  if (ViewSpan(view) < std::min<double>(kMinViewTicks, ViewSpan(all))) {
    result.Violation(what + ": clamped narrower than the narrowest view: " + Shown(view));
  }
  const int64_t anchor = std::clamp(in.Next<int64_t>(), view.T0, view.T1);
  // Drawing the exponent rather than the factor covers zooming in and out evenly, from 2^-40 to
  // 2^40.
  const double factor = std::exp2(in.Between(-40, 40));
  const TimeView zoomed = ZoomView(view, anchor, factor, all);
  if (!Inside(zoomed, all)) result.Violation(what + ": zoomed out of it: " + Shown(zoomed));
  const TimeView panned = PanView(view, in.Next<int64_t>(), all);
  // The shift can be any int64_t, yet the span must stay exactly the same: a pan stops at the edge
  // instead of cutting the view.
  if (!Inside(panned, all) || ViewSpan(panned) != ViewSpan(view)) {
    result.Violation(what + ": panned to " + Shown(panned) + " from " + Shown(view));
  }
  const int64_t shown = std::clamp(in.Next<int64_t>(), all.T0, all.T1);
  const TimeView showing = ViewShowing(view, shown, all);
  if (!Inside(showing, all) || shown < showing.T0 || shown > showing.T1 ||
      ViewSpan(showing) != ViewSpan(view)) {
    result.Violation(what + ": showing " + std::to_string(shown) + " gives " + Shown(showing));
  }
  const TimeView whole = WholeRange(all.T0, all.T1);
  if (whole.T0 > all.T0 || whole.T1 < all.T1) {
    result.Violation("the range of samples " + Shown(all) + " is shown as " + Shown(whole));
  }
  // Pixels: ticks grow with x and stay in the view.
  const double width = in.Between(1, 8000);
  int64_t before = std::numeric_limits<int64_t>::min();
  // Both edges are always tried, with two drawn places between. Sorting makes x rise, which the
  // comparison with the previous tick relies on.
  double fractions[] = {0.0, in.Between(0, 1), in.Between(0, 1), 1.0};
  std::sort(std::begin(fractions), std::end(fractions));
  for (const double f : fractions) {
    const double x = f * width;
    const int64_t t = TicksAtPixel(view, x, width);
    // Taken through a double: near 2^63 a pixel's tick is good to a few ticks.
    const double slack = 1 + 1e-15 * (std::fabs(double(view.T0)) + std::fabs(double(view.T1)));
    // Adding the one tick in double keeps a T1 at the int64_t maximum from overflowing. With both
    // ends near 1e15 the slack is about 3 ticks.
    if (double(t) < double(view.T0) - slack || double(t) > double(view.T1) + 1 + slack) {
      result.Violation(what + ": pixel " + std::to_string(x) + " of " + std::to_string(width) +
                       " is tick " + std::to_string(t) + ", outside " + Shown(view));
    }
    const double px = PixelOfTicks(view, t, width);
    if (!std::isfinite(px)) result.Violation(what + ": tick " + std::to_string(t) + " at no pixel");
    // Equal ticks pass, since neighbouring pixels of a narrow view can share one.
    if (t < before) result.Violation(what + ": pixel " + std::to_string(x) + " goes back in time");
    before = t;
  }
  const double minSpacing = in.Between(4, 200);
  const TimeAxis axis = MakeTimeAxis(view, width, minSpacing, ChartClock::Utc());
  for (std::size_t i = 0; i < axis.Ticks.size(); ++i) {
    const int64_t t = axis.Ticks[i].Ticks;
    if (t < view.T0 || t > view.T1 || (i > 0 && t <= axis.Ticks[i - 1].Ticks)) {
      result.Violation(what + ": time tick " + std::to_string(t) + " out of order or of the view");
      return;
    }
  }
  // For 800 pixels and a spacing of 100, 800 / 75 is cut to 10, so up to 12 ticks pass.
  if (axis.Ticks.size() > static_cast<std::size_t>(width / (0.75 * minSpacing)) + 2) {
    result.Violation(what + ": " + std::to_string(axis.Ticks.size()) + " time ticks on " +
                     std::to_string(width) + " pixels");
  }
}

void CheckValues(RunResult& result, NumberReader& in) {
  const double lo = in.Next<double>();
  const double hi = in.Next<double>();
  const bool log = (in.Next<uint8_t>() & 1) != 0;
  // Only numbers that are not finite are skipped; lo above hi still goes to AutoScale.
  if (!std::isfinite(lo) || !std::isfinite(hi)) return;
  const std::string what =
      "values " + Exact(lo) + " to " + Exact(hi) + (log ? " on a log scale" : "");
  const ValueScale scale = AutoScale(lo, hi, log);
  // Negating the comparison makes a NaN bound fail too.
  if (!(scale.Lo < scale.Hi) || !std::isfinite(scale.Lo) || !std::isfinite(scale.Hi) ||
      (scale.Log && scale.Lo <= 0)) {
    result.Violation(what + ": scale " + Exact(scale.Lo) + " to " + Exact(scale.Hi));
    return;
  }
  // A log scale cannot reach zero or below, and a reversed pair encloses nothing, so neither is
  // held to this.
  if (!log && lo <= hi && (scale.Lo > lo || scale.Hi < hi)) {
    result.Violation(what + ": the scale leaves values out");
  }
  // Gives 2 to 20: a byte of 255 leaves 8, so the count is 10.
  const int count = 2 + in.Next<uint8_t>() % 19;
  const std::vector<ValueTick> ticks = ValueTicks(scale, count);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const double v = ticks[i].Value;
    if (!std::isfinite(v) || (i > 0 && v <= ticks[i - 1].Value) || ticks[i].Label.empty()) {
      result.Violation(what + ", scale " + Exact(scale.Lo) + " to " + Exact(scale.Hi) +
                       ": value tick " + ticks[i].Label + " (" + Exact(v) + ") out of order");
      return;
    }
  }
  if (ticks.size() > static_cast<std::size_t>(10 * count + 10)) {
    result.Violation(what + ": " + std::to_string(ticks.size()) + " value ticks for " +
                     std::to_string(count));
  }
  const ValueScale zoomed = ZoomScale(scale, in.Between(0, 1), std::exp2(in.Between(-20, 20)));
  if (!(zoomed.Lo < zoomed.Hi) || !std::isfinite(zoomed.Lo) || !std::isfinite(zoomed.Hi)) {
    result.Violation(what + ": zoomed to " + Exact(zoomed.Lo) + " to " + Exact(zoomed.Hi));
  }
}

}  // namespace

// Both checks share one reader. The values start at byte 66 after a full view check, but at byte
// 32 when the clamped view was rejected.
RunResult CheckChartInput(std::string_view input) {
  RunResult result;
  NumberReader in(input);
  CheckViews(result, in);
  CheckValues(result, in);
  return result;
}

}  // namespace trendfuzz

/*
 * Works out where the marks of a chart's time and value axes go and how far the time view may
 * move, as plain arithmetic on 64-bit tick counts. Zooming and panning each compute a wished view
 * and pass it through ClampView, which applies the limits. Time ticks come from one ascending
 * table of steps: ChooseStep takes the first that is wide enough, FirstStepAt aligns it in local
 * time, and NextStep walks on to the right edge. The table is the only shared state, and it does
 * not change once built.
 */
#include "ChartAxes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "DateTimeTools.h"

namespace {

constexpr int64_t kTicksPerMs = kTicksPerMilli;
constexpr int64_t kTicksPerSec = kTicksPerMs * 1000;
constexpr int64_t kTicksPerMin = kTicksPerSec * 60;
constexpr int64_t kTicksPerHour = kTicksPerMin * 60;
constexpr int64_t kTicksPerDay1 = kTicksPerHour * 24;

// Months and years vary in length, so they are stepped by calendar; the other steps are fixed tick
// counts.
enum class StepUnit { Ticks, Month, Year };
struct Step {
  StepUnit unit;
  int64_t size;    // ticks, months or years
  int64_t approx;  // in ticks, to compare steps
};

// Built on the first call. The entries must stay in ascending order of approx, since ChooseStep
// returns the first one that fits.
const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = [] {
    std::vector<Step> s;
    for (int64_t ms : {1, 2, 5, 10, 20, 50, 100, 200, 500}) {
      s.push_back({StepUnit::Ticks, ms * kTicksPerMs, ms * kTicksPerMs});
    }
    for (int64_t sec : {1, 2, 5, 10, 15, 30}) {
      s.push_back({StepUnit::Ticks, sec * kTicksPerSec, sec * kTicksPerSec});
    }
    for (int64_t min : {1, 2, 5, 10, 15, 30}) {
      s.push_back({StepUnit::Ticks, min * kTicksPerMin, min * kTicksPerMin});
    }
    for (int64_t h : {1, 3, 6, 12})
      s.push_back({StepUnit::Ticks, h * kTicksPerHour, h * kTicksPerHour});
    for (int64_t d : {1, 2, 7})
      s.push_back({StepUnit::Ticks, d * kTicksPerDay1, d * kTicksPerDay1});
    // The 30 days serve only for comparison and spacing; the ticks themselves fall on the first of
    // a month.
    for (int64_t m : {1, 3, 6}) s.push_back({StepUnit::Month, m, m * 30 * kTicksPerDay1});
    // Up to 10,000 years: the 64-bit tick range spans some 29,000.
    for (int64_t y = 1; y <= 1'000; y *= 10) {
      // Gives 1, 2, 5, 10, 20, 50 and so on up to 5,000 years; 10,000 follows separately as the
      // coarsest step.
      for (int64_t k : {1, 2, 5}) s.push_back({StepUnit::Year, y * k, y * k * 365 * kTicksPerDay1});
    }
    s.push_back({StepUnit::Year, 10'000, 10'000 * 365 * kTicksPerDay1});
    return s;
  }();
  return steps;
}

const Step& ChooseStep(TimeView view, double width, double minSpacing) {
  // Subtracted as doubles because the difference of two 64-bit ends can overflow. The 1 counts the
  // closed end T1.
  const double span = static_cast<double>(view.T1) - static_cast<double>(view.T0) + 1;
  const double ticksPerPixel = span / std::max(1.0, width);
  for (const Step& step : Steps()) {
    // A day drawn 800 pixels wide has 108 s per pixel. With 80 pixels of spacing, the 1 h step
    // gives only 33 pixels, so the 3 h step with 100 is taken.
    if (static_cast<double>(step.approx) / ticksPerPixel >= minSpacing) return step;
  }
  return Steps().back();
}

// Integer division in C++ rounds towards zero; this rounds down, so that tick -1 falls in day -1
// and not in day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

using namespace std::chrono;
// Tick 0 is midnight at the start of this day.
constexpr sys_days kEpoch = sys_days{year{1601} / January / 1};

year_month_day DateOf(int64_t ticks) {
  return year_month_day{kEpoch + days{FloorDiv(ticks, kTicksPerDay1)}};
}
int64_t TicksOfDate(year_month_day date) {
  return (sys_days{date} - kEpoch).count() * kTicksPerDay1;
}

std::string Label(int64_t local, const Step& step) {
  const year_month_day date = DateOf(local);
  // Never negative, even before 1601, because DateOf rounds down to the day.
  const int64_t ofDay = local - TicksOfDate(date);
  char buf[40];
  const int y = static_cast<int>(date.year());
  const unsigned mo = static_cast<unsigned>(date.month()), d = static_cast<unsigned>(date.day());
  const auto h = static_cast<int>(ofDay / kTicksPerHour);
  const auto mi = static_cast<int>(ofDay / kTicksPerMin % 60);
  const auto s = static_cast<int>(ofDay / kTicksPerSec % 60);
  const auto ms = static_cast<int>(ofDay / kTicksPerMs % 1000);
  if (step.unit == StepUnit::Year) {
    std::snprintf(buf, sizeof buf, "%04d", y);
  } else if (step.unit == StepUnit::Month) {
    std::snprintf(buf, sizeof buf, "%04d-%02u", y, mo);
  } else if (step.size >= kTicksPerDay1 || ofDay == 0) {
    // Midnight shows its date at finer steps too: with 3 h steps, 21:00 is followed by the new
    // day's date instead of 00:00.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, mo, d);
  } else if (step.size >= kTicksPerMin) {
    std::snprintf(buf, sizeof buf, "%02d:%02d", h, mi);
  } else if (step.size >= kTicksPerSec) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, mi, s, ms);
  }
  return buf;
}

// The first whole step at or after local tick count t.
int64_t FirstStepAt(int64_t t, const Step& step) {
  if (step.unit == StepUnit::Ticks) {
    // With a size of 5, t = 7 rounds down to 5 and moves up to 10, while t = 10 stays.
    const int64_t whole = FloorDiv(t, step.size) * step.size;
    return whole < t ? whole + step.size : whole;
  }
  year_month_day date = DateOf(t);
  // Months are counted from January of year 0, so any month step is plain integer arithmetic.
  // March 2005 is 24062; a 3-month step rounds it down to 24060, January, and the loop below moves
  // on to 24063, April.
  int64_t months = static_cast<int>(date.year()) * 12LL + static_cast<unsigned>(date.month()) - 1;
  const int64_t unit = step.unit == StepUnit::Month ? step.size : step.size * 12;
  months = FloorDiv(months, unit) * unit;
  // The first midnight of month count m. Rounding down keeps the month number within 1 to 12 for
  // negative counts too.
  const auto at = [](int64_t m) {
    return TicksOfDate(year{static_cast<int>(FloorDiv(m, 12))} /
                       month{static_cast<unsigned>(m - FloorDiv(m, 12) * 12 + 1)} / 1);
  };
  while (at(months) < t) months += unit;
  return at(months);
}

int64_t NextStep(int64_t t, const Step& step) {
  if (step.unit == StepUnit::Ticks) return t + step.size;
  // t already lies on a step, so searching from the tick after it finds the following one,
  // whatever the month's length.
  return FirstStepAt(t + 1, step);
}

}  // namespace

TimeView ClampView(TimeView view, TimeView all) {
  if (all.T1 < all.T0) return all;
  const double allSpan = static_cast<double>(all.T1) - static_cast<double>(all.T0);
  if (view.T1 < view.T0) std::swap(view.T0, view.T1);
  // Wider than everything: everything.
  if (static_cast<double>(view.T1) - static_cast<double>(view.T0) >= allSpan) return all;
  if (view.T1 - view.T0 < kMinViewTicks) {
    const int64_t mid = view.T0 + (view.T1 - view.T0) / 2;
    // Widens about the middle, so that the view does not jump to one side. The shifts below bring
    // it back if this pushes it past an end.
    view = {mid - kMinViewTicks / 2, mid - kMinViewTicks / 2 + kMinViewTicks};
    if (static_cast<double>(kMinViewTicks) >= allSpan) return all;
  }
  const int64_t span = view.T1 - view.T0;
  // The view is moved, not cut, so its width survives at the edges.
  if (view.T0 < all.T0) view = {all.T0, all.T0 + span};
  if (view.T1 > all.T1) view = {all.T1 - span, all.T1};
  return view;
}

TimeView ZoomView(TimeView view, int64_t anchor, double factor, TimeView all) {
  const double t0 = static_cast<double>(view.T0), t1 = static_cast<double>(view.T1);
  const double a = static_cast<double>(anchor);
  // Both distances from the anchor scale alike, so its share of the width stays. A view of 0 to
  // 1000 s with anchor 250 and factor 0.5 becomes 125 to 625, the anchor still a quarter of the
  // way in.
  const double n0 = a - (a - t0) * factor, n1 = a + (t1 - a) * factor;
  static constexpr double kMax = static_cast<double>(std::numeric_limits<int64_t>::max());
  const auto clampTicks = [](double x) {
    return static_cast<int64_t>(std::clamp(std::nearbyint(x), -kMax, kMax));
  };
  return ClampView({clampTicks(n0), clampTicks(n1)}, all);
}

TimeView PanView(TimeView view, int64_t ticks, TimeView all) {
  const int64_t span = view.T1 - view.T0;
  int64_t t0 = view.T0;
  // Compares the room left with the move before adding. With data of 0 to 1000 s and a view of 700
  // to 900, a move of 300 exceeds the room of 100, so the view stops at 800 to 1000.
  if (ticks > 0) t0 = all.T1 - span - t0 < ticks ? all.T1 - span : t0 + ticks;
  if (ticks < 0) t0 = t0 - all.T0 < -ticks ? all.T0 : t0 + ticks;
  return ClampView({t0, t0 + span}, all);
}

int64_t TicksAtPixel(TimeView view, double x, double width) {
  const double span = static_cast<double>(view.T1) - static_cast<double>(view.T0) + 1;
  // Rounding down keeps pixels left of the plot before T0 instead of folding them onto it.
  return view.T0 + static_cast<int64_t>(std::floor(x / width * span));
}

double PixelOfTicks(TimeView view, int64_t ticks, double width) {
  const double span = static_cast<double>(view.T1) - static_cast<double>(view.T0) + 1;
  return (static_cast<double>(ticks) - static_cast<double>(view.T0)) / span * width;
}

int64_t TimeTickStep(TimeView view, double width, double minSpacing) {
  return ChooseStep(view, width, minSpacing).approx;
}

std::vector<TimeTick> TimeTicks(TimeView view, double width, double minSpacing,
                                const std::function<int64_t(int64_t)>& offset) {
  std::vector<TimeTick> ticks;
  if (view.T1 < view.T0 || width <= 0) return ticks;
  const Step& step = ChooseStep(view, width, minSpacing);
  // The offset at the left edge serves to walk in local time; each tick then gets the offset of
  // its own moment, so labels stay round across a clock change inside the view.
  const int64_t shift = offset(view.T0);
  for (int64_t local = FirstStepAt(view.T0 + shift, step); local - shift <= view.T1;
       local = NextStep(local, step)) {
    ticks.push_back({local - offset(local - shift), Label(local, step)});
    // Bounds the work and memory when the spacing asked for is very small.
    if (ticks.size() > 1000) break;
  }
  return ticks;
}

std::vector<double> ValueTicks(double lo, double hi, int count) {
  std::vector<double> ticks;
  // Written as !(hi > lo) so that NaN ends are refused as well as equal or reversed ones.
  if (!(hi > lo) || !std::isfinite(hi - lo) || count < 1) return ticks;
  const double raw = (hi - lo) / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  // From 0 to 7 with a count of 5, raw is 1.4 and power 1, so the step is 2 and the ticks are 0,
  // 2, 4 and 6. The 10 covers a raw step above 5 times the power.
  for (double k : {1.0, 2.0, 5.0, 10.0}) {
    step = k * power;
    if (step >= raw) break;
  }
  // Whole multiples of the step, each made afresh so that no error adds up.
  const double last = std::floor(hi / step + 1e-9);
  // The small tolerance keeps an end that lies on a step: 0.3 / 0.1 comes out just below 3 and
  // would otherwise lose its tick.
  for (double k = std::ceil(lo / step - 1e-9); k <= last && ticks.size() < 1000; ++k) {
    // ceil can give a negative zero, which would show as "-0".
    ticks.push_back(k == 0 ? 0.0 : k * step);
  }
  return ticks;
}

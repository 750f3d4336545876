/*
 * Does the tick arithmetic behind the chart's time axis. A zoomed, panned or shifted view is
 * worked out in 128 bits or long double and then goes through ClampView, which sets the final
 * limits. MakeTimeAxis picks a step from a fixed table, cuts the view into parts of one clock
 * offset, walks whole steps of local time through each part and turns every tick back into UTC.
 * The calendar helpers serve that walk and the label texts. PlaceLabels works apart from this, on
 * positions and measured sizes alone.
 */
#include "ChartTimeAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "BucketIndex.h"
#include "DateTimeTools.h"

namespace {

using Int128 = BucketInt128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kTicksPerMin = kTicksPerSecond * 60;
constexpr int64_t kTicksPerHour = kTicksPerMin * 60;
// Bounds three loops: the ticks, the Parts labels and the search for clock changes.
constexpr std::size_t kMostTicks = 2000;

int64_t Saturate(Int128 v) { return v > kMax ? kMax : (v < kMin ? kMin : static_cast<int64_t>(v)); }

// Rounds towards minus infinity, where C++ division truncates towards zero: FloorDiv(-1, 12) is
// -1, not 0. Without it, instants before tick 0 would land in the wrong day or month.
Int128 FloorDiv(Int128 a, Int128 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date and back, for any year
// the 64-bit tick range (and a step of 10,000 years past it) reaches.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last in its year.
  y -= m <= 2;
  // The Gregorian calendar repeats every 400 years, or 146097 days. Subtracting 399 makes the
  // division round down for negative years: y = -1 gives era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: April,
  // month 1, gives 155 / 5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The shift moves day 0 from 0000-03-01 to 1970-01-01. For that date era is 4 and doe 135080,
  // and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t y;
  unsigned m, d;
};
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too far.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Tick 0 is midnight of 1601-01-01, so this offset links tick days with the 1970-based day
// numbers.
const int64_t kDays1601 = DaysFromCivil(1601, 1, 1);

Civil DateOf(Int128 ticks) {
  return CivilFromDays(static_cast<int64_t>(FloorDiv(ticks, kTicksPerDay)) + kDays1601);
}
Int128 TicksOfDate(int64_t y, unsigned m, unsigned d) {
  return static_cast<Int128>(DaysFromCivil(y, m, d) - kDays1601) * kTicksPerDay;
}

enum class StepUnit { Ticks, Month, Year };
struct Step {
  StepUnit unit;
  int64_t size;    // ticks, months or years
  int64_t approx;  // in ticks, to compare steps
};

// The steps must stay in ascending order of approx, since ChooseStep takes the first one wide
// enough. The table is static because ChooseStep hands out references into it.
const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = [] {
    std::vector<Step> s;
    for (int64_t ms : {1, 2, 5, 10, 20, 50, 100, 200, 500}) {
      s.push_back({StepUnit::Ticks, ms * kTicksPerMilli, ms * kTicksPerMilli});
    }
    for (int64_t sec : {1, 2, 5, 10, 15, 30}) {
      s.push_back({StepUnit::Ticks, sec * kTicksPerSecond, sec * kTicksPerSecond});
    }
    for (int64_t min : {1, 2, 5, 10, 15, 30}) {
      s.push_back({StepUnit::Ticks, min * kTicksPerMin, min * kTicksPerMin});
    }
    for (int64_t h : {1, 3, 6, 12})
      s.push_back({StepUnit::Ticks, h * kTicksPerHour, h * kTicksPerHour});
    for (int64_t d : {1, 2, 7}) s.push_back({StepUnit::Ticks, d * kTicksPerDay, d * kTicksPerDay});
    for (int64_t m : {1, 3, 6}) s.push_back({StepUnit::Month, m, m * 30 * kTicksPerDay});
    // Up to 10,000 years: the 64-bit tick range spans some 58,000.
    for (int64_t y = 1; y <= 1'000; y *= 10) {
      for (int64_t k : {1, 2, 5}) s.push_back({StepUnit::Year, y * k, y * k * 365 * kTicksPerDay});
    }
    s.push_back({StepUnit::Year, 10'000, 10'000 * 365 * kTicksPerDay});
    return s;
  }();
  return steps;
}

// For a day drawn 1000 pixels wide with minSpacing 80, a pixel is 86.4 s and a step needs 6912 s,
// so 1 h is too fine and 3 h is taken. When even the longest step is too short, it is used all the
// same.
const Step& ChooseStep(TimeView view, double width, double minSpacing) {
  const double ticksPerPixel = ViewSpan(view) / std::max(1.0, width);
  for (const Step& step : Steps()) {
    if (static_cast<double>(step.approx) / ticksPerPixel >= minSpacing) return step;
  }
  return Steps().back();
}

std::string DateText(const Civil& date) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(date.y), date.m,
                date.d);
  return buf;
}

std::string Label(Int128 local, const Step& step) {
  const Civil date = DateOf(local);
  const auto ofDay = static_cast<int64_t>(local - TicksOfDate(date.y, date.m, date.d));
  char buf[40];
  const auto y = static_cast<long long>(date.y);
  const auto h = static_cast<int>(ofDay / kTicksPerHour);
  const auto mi = static_cast<int>(ofDay / kTicksPerMin % 60);
  const auto s = static_cast<int>(ofDay / kTicksPerSecond % 60);
  const auto ms = static_cast<int>(ofDay / kTicksPerMilli % 1000);
  // Year and month steps must be told apart first: their size counts years or months, so the
  // comparisons with tick constants below would misjudge them.
  if (step.unit == StepUnit::Year) {
    std::snprintf(buf, sizeof buf, "%04lld", y);
  } else if (step.unit == StepUnit::Month) {
    std::snprintf(buf, sizeof buf, "%04lld-%02u", y, date.m);
  } else if (step.size >= kTicksPerDay || ofDay == 0) {
    return DateText(date);
  } else if (step.size >= kTicksPerMin) {
    std::snprintf(buf, sizeof buf, "%02d:%02d", h, mi);
  } else if (step.size >= kTicksPerSecond) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, mi, s, ms);
  }
  return buf;
}

// Months are numbered from January of year 0: 2005-03 is 2005 * 12 + 2 = 24062, and the remainder
// 2 gives month 3.
Int128 StartOfMonth(Int128 months) {
  const Int128 y = FloorDiv(months, 12);
  return TicksOfDate(static_cast<int64_t>(y), static_cast<unsigned>(months - y * 12 + 1), 1);
}

// The first whole step at or after local tick count t.
Int128 FirstStepAt(Int128 t, const Step& step) {
  if (step.unit == StepUnit::Ticks) {
    // Whole steps count from tick 0 of local time, so 7-day steps fall on Mondays, as 1601-01-01
    // was one.
    const Int128 whole = FloorDiv(t, step.size) * step.size;
    return whole < t ? whole + step.size : whole;
  }
  const Civil date = DateOf(t);
  const int64_t unit = step.unit == StepUnit::Month ? step.size : step.size * 12;
  // Rounds the month of t down to a multiple of the step, then goes on at most one step. For
  // 2005-05-10 and 3 months, 24064 becomes 24063, April, which starts before t, so the result is 1
  // July.
  Int128 months = FloorDiv(static_cast<Int128>(date.y) * 12 + date.m - 1, unit) * unit;
  while (StartOfMonth(months) < t) months += unit;
  return StartOfMonth(months);
}

Int128 NextStep(Int128 t, const Step& step) {
  if (step.unit == StepUnit::Ticks) return t + step.size;
  // Months differ in length, so the next start is searched for from one tick past t; from t itself
  // the same tick would come back.
  return FirstStepAt(t + 1, step);
}

// A stretch [From, To] of UTC instants over which the clock keeps one offset.
struct ClockPart {
  int64_t From, To;
  int64_t Offset;
};

// The view split where the clock's offset changes. Offsets are probed a week
// apart at most (no clock changes twice within a week) and each change is
// found to the tick by halving.
std::vector<ClockPart> ClockParts(TimeView view, const ChartClock& clock) {
  std::vector<ClockPart> parts;
  const Int128 span = static_cast<Int128>(view.T1) - view.T0;
  const Int128 week = 7 * kTicksPerDay;
  const auto probes = static_cast<int64_t>(std::clamp<Int128>(span / week + 1, 1, 256));
  int64_t from = view.T0, known = view.T0;
  int64_t offset = clock.Offset(view.T0);
  for (int64_t i = 1; i <= probes && parts.size() < kMostTicks;) {
    // The last probe, i == probes, is exactly view.T1, so a change close to the end of the view is
    // still seen.
    const int64_t probe = static_cast<int64_t>(view.T0 + span * i / probes);
    const int64_t there = clock.Offset(probe);
    if (there == offset) {
      known = probe;
      ++i;
      continue;
    }
    int64_t lo = known, hi = probe;  // offset(lo) == offset, offset(hi) != offset
    while (static_cast<Int128>(hi) - lo > 1) {
      const int64_t mid = static_cast<int64_t>(lo + (static_cast<Int128>(hi) - lo) / 2);
      (clock.Offset(mid) == offset ? lo : hi) = mid;
    }
    // The halving leaves hi as the first tick of the new offset, so the parts join without gap or
    // overlap. i is not advanced here: the same probe is compared again with the new offset, which
    // finds a further change before it.
    parts.push_back({from, hi - 1, offset});
    from = known = hi;
    offset = clock.Offset(hi);
  }
  parts.push_back({from, view.T1, offset});
  return parts;
}

}  // namespace

double ViewSpan(TimeView view) {
  // Both ends belong to the view, hence the 1; a view of a single tick spans 1, and divisions by
  // the span stay defined.
  return static_cast<double>(static_cast<Int128>(view.T1) - view.T0 + 1);
}

int64_t SaturatingAdd(int64_t a, int64_t b) { return Saturate(static_cast<Int128>(a) + b); }
int64_t SaturatingSub(int64_t a, int64_t b) { return Saturate(static_cast<Int128>(a) - b); }

int64_t MiddleOf(TimeView view) {
  return static_cast<int64_t>(view.T0 + (static_cast<Int128>(view.T1) - view.T0) / 2);
}

TimeView ClampView(TimeView view, TimeView all) {
  if (all.T1 < all.T0) return all;
  if (view.T1 < view.T0) std::swap(view.T0, view.T1);
  const Int128 allSpan = static_cast<Int128>(all.T1) - all.T0;
  Int128 span = static_cast<Int128>(view.T1) - view.T0;
  // Wider than everything: everything.
  if (span >= allSpan || kMinViewTicks >= allSpan) return all;
  Int128 t0 = view.T0;
  if (span < kMinViewTicks) {
    // Widens about the middle: a view of 10,000 ticks from 100,000 starts at 100,000 + 5,000 -
    // 25,000 = 80,000 and ends at 130,000.
    t0 = t0 + span / 2 - kMinViewTicks / 2;
    span = kMinViewTicks;
  }
  // Shifts the view inside without cutting it. The bounds are in order because span is less than
  // allSpan by now.
  t0 = std::clamp<Int128>(t0, all.T0, all.T1 - span);
  return {static_cast<int64_t>(t0), static_cast<int64_t>(t0 + span)};
}

TimeView ZoomView(TimeView view, int64_t anchor, double factor, TimeView all) {
  const long double t0 = view.T0, t1 = view.T1, a = anchor;
  // Scales both distances from the anchor alike, so it keeps its relative place: [0, 1,000,000]
  // with anchor 250,000 and factor 0.5 becomes [125,000, 625,000], the anchor a quarter along in
  // both.
  const long double n0 = a - (a - t0) * factor, n1 = a + (t1 - a) * factor;
  const auto clampTicks = [](long double x) {
    return static_cast<int64_t>(std::clamp<long double>(std::nearbyint(x), kMin, kMax));
  };
  return ClampView({clampTicks(n0), clampTicks(n1)}, all);
}

TimeView PanView(TimeView view, int64_t ticks, TimeView all) {
  const Int128 span = static_cast<Int128>(view.T1) - view.T0;
  // Without this case the clamp below would get an upper bound under its lower one. ClampView
  // returns all here.
  if (all.T1 - static_cast<Int128>(all.T0) <= span) return ClampView(view, all);
  const Int128 t0 = std::clamp<Int128>(static_cast<Int128>(view.T0) + ticks, all.T0, all.T1 - span);
  return ClampView({static_cast<int64_t>(t0), static_cast<int64_t>(t0 + span)}, all);
}

TimeView WholeRange(int64_t first, int64_t last) {
  const Int128 span = static_cast<Int128>(last) - first;
  // The floor matters for short ranges: a span of 1,000,000 ticks has a hundredth of 10,000, so
  // 50,000 are added on either side.
  const Int128 room = std::max<Int128>(span / 100, span == 0 ? kTicksPerSecond : kMinViewTicks);
  return {Saturate(first - room), Saturate(last + room)};
}

TimeView ViewShowing(TimeView view, int64_t t, TimeView all) {
  if (t >= view.T0 && t <= view.T1) return view;
  const Int128 span = static_cast<Int128>(view.T1) - view.T0;
  // An earlier t becomes the first tick of the view and a later one the last: [0, 100,000] moved
  // to show 130,000 starts at 30,000.
  const Int128 t0 = t < view.T0 ? static_cast<Int128>(t) : t - span;
  return ClampView({Saturate(t0), Saturate(t0 + span)}, all);
}

int64_t TicksAtPixel(TimeView view, double x, double width) {
  const long double offset =
      std::floor(static_cast<long double>(x) / width * static_cast<long double>(ViewSpan(view)));
  const long double t = static_cast<long double>(view.T0) + offset;
  return static_cast<int64_t>(std::clamp<long double>(t, kMin, kMax));
}

double PixelOfTicks(TimeView view, int64_t ticks, double width) {
  // The difference is taken exactly before it becomes floating, so large tick counts lose no
  // precision to their common part.
  const auto from = static_cast<long double>(static_cast<Int128>(ticks) - view.T0);
  return static_cast<double>(from / static_cast<long double>(ViewSpan(view)) * width);
}

ChartClock ChartClock::Utc() {
  return {[](int64_t) { return int64_t{0}; }, [](int64_t) { return std::string("UTC"); }};
}

TimeAxis MakeTimeAxis(TimeView view, double width, double minSpacing, const ChartClock& clock) {
  TimeAxis axis;
  if (view.T1 < view.T0 || width <= 0) return axis;
  const Step& step = ChooseStep(view, width, minSpacing);
  axis.Step = step.approx;
  // The quarter of slack also lets short months pass: a month step counts as 30 days, but
  // February's ticks may lie only 28 days apart.
  const double least = ViewSpan(view) / width * minSpacing * 0.75;
  for (const ClockPart& part : ClockParts(view, clock)) {
    for (Int128 local = FirstStepAt(static_cast<Int128>(part.From) + part.Offset, step);
         local - part.Offset <= part.To && axis.Ticks.size() < kMostTicks;
         local = NextStep(local, step)) {
      const auto utc = static_cast<int64_t>(local - part.Offset);
      // Ticks are compared across parts too, since each part starts its own steps and its first
      // tick may fall close behind the last one of the part before.
      if (!axis.Ticks.empty() &&
          static_cast<double>(static_cast<Int128>(utc) - axis.Ticks.back().Ticks) < least) {
        continue;
      }
      axis.Ticks.push_back({utc, Label(local, step)});
    }
    // The part's dates (for ticks finer than a day) and its clock's name.
    Int128 start = part.From;
    while (start <= part.To && axis.Parts.size() < kMostTicks) {
      const auto at = static_cast<int64_t>(start);
      const Civil date = DateOf(start + part.Offset);
      if (step.approx >= kTicksPerDay) {
        axis.Parts.push_back({at, clock.Name(at)});
        break;
      }
      axis.Parts.push_back({at, DateText(date) + " " + clock.Name(at)});
      // Goes on to the next local midnight, expressed in UTC. With an offset of one hour, a part
      // starting at 15:00 local has its second label at 23:00 UTC.
      start = TicksOfDate(date.y, date.m, date.d) + kTicksPerDay - part.Offset;
    }
  }
  return axis;
}

std::vector<PlacedLabel> PlaceLabels(std::vector<std::pair<double, std::string>> labels,
                                     double length, double gap, bool centred,
                                     const std::function<double(const std::string&)>& size) {
  std::stable_sort(labels.begin(), labels.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PlacedLabel> placed;
  const auto at = [&](const std::pair<double, std::string>& label, double w) {
    const double x = centred ? label.first - w / 2 : label.first;
    // The outer max wins for a label longer than the axis, which then starts at 0 and runs over
    // the far end.
    return std::max(0.0, std::min(x, length - w));
  };
  if (centred) {
    // Left to right: a label that would overlap the one before is left out.
    double end = -std::numeric_limits<double>::infinity();
    for (const auto& label : labels) {
      const double w = size(label.second), x = at(label, w);
      // A label left out does not move end, so the next is measured against the last one kept.
      // With width 10, gap 2 and centres 10, 20 and 30, the middle label goes and the third stays.
      if (x < end + gap) continue;
      placed.push_back({x, label.second});
      end = x + w;
    }
    return placed;
  }
  // Starting labels name what follows them: right to left, so that of two that
  // crowd each other the later one, which names the longer stretch, stays.
  double start = std::numeric_limits<double>::infinity();
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    const double w = size(it->second), x = at(*it, w);
    if (x + w + gap > start) continue;
    // Inserted at the front because the walk runs backwards, which keeps the result in ascending
    // order.
    placed.insert(placed.begin(), {x, it->second});
    start = x;
  }
  return placed;
}

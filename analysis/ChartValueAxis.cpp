#include "ChartValueAxis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

using Wide = long double;

constexpr Wide kLeastRelative = 1e-10L;
constexpr Wide kLeastAbsolute = 1e-318L;
constexpr double kRoom = 0.05;
constexpr std::size_t kMostTicks = 1000;

double Bounded(Wide v) { return static_cast<double>(std::clamp<Wide>(v, -DBL_MAX, DBL_MAX)); }

// A step of k * 10^e, k one of 1, 2, 5.
struct Step {
  int k;
  int e;
  Wide Value() const { return k * std::pow(10.0L, e); }
  Step Finer() const { return k == 1 ? Step{5, e - 1} : Step{k == 5 ? 2 : 1, e}; }
};

Step FirstStepAbove(Wide raw) {
  const int e = static_cast<int>(std::floor(std::log10(raw)));
  for (int k : {1, 2, 5}) {
    if (Step{k, e}.Value() >= raw) return {k, e};
  }
  return {1, e + 1};
}

// The first and last multiple of step in [lo, hi], a bound that misses a
// multiple by rounding alone taken as that multiple.
Wide FirstMultiple(Wide lo, Wide step) { return std::ceil(lo / step - 1e-9L); }
Wide LastMultiple(Wide hi, Wide step) { return std::floor(hi / step + 1e-9L); }
Wide TickCount(Wide lo, Wide hi, Wide step) {
  return LastMultiple(hi, step) - FirstMultiple(lo, step) + 1;
}

// The labels of ticks n * step: as many decimals as the step has, or in
// exponent form with the digits that tell neighbours apart.
std::string Format(Wide v, Wide maxAbs, int stepExponent) {
  if (v == 0) return "0";
  char buf[64];
  const bool fixed = maxAbs < 1e10L && maxAbs >= 1e-4L && stepExponent >= -12;
  if (fixed) {
    std::snprintf(buf, sizeof buf, "%.*Lf", std::max(0, -stepExponent), v);
  } else {
    const int digits = static_cast<int>(std::floor(std::log10(maxAbs))) - stepExponent;
    std::snprintf(buf, sizeof buf, "%.*Le", std::clamp(digits, 0, 17), v);
  }
  return buf;
}

// The spacing of doubles below the larger magnitude of lo and hi: ticks a
// step of at least this apart stay apart when they are taken as doubles.
Wide DoubleSpacing(Wide lo, Wide hi) {
  const double m = std::max(std::fabs(static_cast<double>(lo)), std::fabs(static_cast<double>(hi)));
  return std::max<Wide>(m - std::nextafter(m, 0.0), DBL_TRUE_MIN);
}

std::vector<ValueTick> LinearTicks(Wide lo, Wide hi, int count) {
  std::vector<ValueTick> ticks;
  if (!(hi > lo)) return ticks;
  // A scale a few doubles wide (among the denormals, or typed in) has fewer
  // than four ticks rather than ticks that round to one value.
  const Wide least = DoubleSpacing(lo, hi);
  Step step = FirstStepAbove(std::max((hi - lo) / std::max(count, 4), least));
  while (TickCount(lo, hi, step.Value()) < 4 && step.Finer().Value() >= least) {
    step = step.Finer();
  }
  const Wide size = step.Value();
  const Wide first = FirstMultiple(lo, size), last = LastMultiple(hi, size);
  const Wide maxAbs = std::max(std::fabs(first * size), std::fabs(last * size));
  for (Wide n = first; n <= last && ticks.size() < kMostTicks; ++n) {
    const Wide v = n * size;
    ticks.push_back({static_cast<double>(v), Format(v, maxAbs, step.e)});
  }
  return ticks;
}

std::string LogLabel(int k, int e) {
  char buf[32];
  if (e >= -4 && e < 10) {
    std::snprintf(buf, sizeof buf, "%.*Lf", std::max(0, -e), k * std::pow(10.0L, e));
  } else {
    std::snprintf(buf, sizeof buf, "%de%+03d", k, e);
  }
  return buf;
}

std::vector<ValueTick> LogTicks(Wide lo, Wide hi, int count) {
  std::vector<ValueTick> ticks;
  const int e0 = static_cast<int>(std::ceil(std::log10(lo)));
  const int e1 = static_cast<int>(std::floor(std::log10(hi)));
  if (e1 - e0 + 1 >= 4) {
    const int stride = std::max(1, (e1 - e0 + 1) / std::max(count, 4));
    for (int e = e0; e <= e1; e += stride) {
      ticks.push_back({static_cast<double>(std::pow(10.0L, e)), LogLabel(1, e)});
    }
    return ticks;
  }
  for (int e = e0 - 1; e <= e1; ++e) {
    for (int k : {1, 2, 5}) {
      const Wide v = k * std::pow(10.0L, e);
      if (v >= lo && v <= hi) ticks.push_back({static_cast<double>(v), LogLabel(k, e)});
    }
  }
  if (ticks.size() >= 4) return ticks;
  return LinearTicks(lo, hi, count);
}

}  // namespace

double ValueScale::Fraction(double v) const {
  if (Log) {
    if (!(v > 0)) return -1e6;
    const Wide l = std::log10(static_cast<Wide>(Lo));
    return static_cast<double>((std::log10(static_cast<Wide>(v)) - l) /
                               (std::log10(static_cast<Wide>(Hi)) - l));
  }
  return static_cast<double>((static_cast<Wide>(v) - Lo) / (static_cast<Wide>(Hi) - Lo));
}

double ValueScale::ValueAt(double fraction) const {
  if (Log) {
    const Wide l = std::log10(static_cast<Wide>(Lo)), h = std::log10(static_cast<Wide>(Hi));
    return Bounded(std::pow(10.0L, l + fraction * (h - l)));
  }
  return Bounded(Lo + fraction * (static_cast<Wide>(Hi) - Lo));
}

ValueScale AutoScale(double lo, double hi, bool log) {
  if (!(lo <= hi)) return {0, 1, false};
  if (log && hi > 0) {
    const Wide l = std::log10(static_cast<Wide>(lo > 0 ? lo : hi / 1000));
    const Wide h = std::log10(static_cast<Wide>(hi));
    const Wide room = std::max<Wide>((h - l) * kRoom, 0.05L);
    ValueScale scale{static_cast<double>(std::pow(10.0L, l - room)),
                     Bounded(std::pow(10.0L, h + room)), true};
    scale.Lo = std::max(scale.Lo, DBL_TRUE_MIN);
    // Among the smallest denormals both ends of the room round to one value.
    if (!(scale.Hi > scale.Lo)) scale.Hi = scale.Lo * 10;
    return scale;
  }
  Wide l = lo, h = hi;
  if (l == h) {
    const Wide pad = std::max<Wide>(1, std::fabs(l) * kRoom);
    return {Bounded(l - pad), Bounded(h + pad), false};
  }
  const Wide mid = (l + h) / 2;
  const Wide least = std::max(std::fabs(mid) * kLeastRelative, kLeastAbsolute);
  if (h - l < least) {
    l = mid - least / 2;
    h = mid + least / 2;
  }
  const Wide pad = (h - l) * kRoom;
  return {Bounded(l - pad), Bounded(h + pad), false};
}

bool MakeScale(double lo, double hi, bool log, ValueScale& out) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo == hi) return false;
  if (lo > hi) std::swap(lo, hi);
  if (log && !(lo > 0)) return false;
  out = {lo, hi, log};
  return true;
}

ValueScale ZoomScale(const ValueScale& scale, double anchor, double factor) {
  if (scale.Log) {
    const Wide l = std::log10(static_cast<Wide>(scale.Lo)),
               h = std::log10(static_cast<Wide>(scale.Hi));
    const Wide a = l + anchor * (h - l);
    const Wide nl = a - (a - l) * factor, nh = a + (h - a) * factor;
    if (!(nh - nl > 1e-6L)) return scale;
    // Far below the least double both ends round to it (or to 0): no scale.
    const ValueScale zoomed{std::max(static_cast<double>(std::pow(10.0L, nl)), DBL_TRUE_MIN),
                            Bounded(std::pow(10.0L, nh)), true};
    return zoomed.Hi > zoomed.Lo ? zoomed : scale;
  }
  const Wide l = scale.Lo, h = scale.Hi;
  const Wide a = l + anchor * (h - l);
  const Wide nl = a - (a - l) * factor, nh = a + (h - a) * factor;
  const Wide least = std::max(std::fabs((nl + nh) / 2) * kLeastRelative, kLeastAbsolute);
  if (!(nh - nl >= least)) return scale;
  const ValueScale zoomed{Bounded(nl), Bounded(nh), false};
  return zoomed.Hi > zoomed.Lo ? zoomed : scale;
}

std::vector<ValueTick> ValueTicks(const ValueScale& scale, int count) {
  if (!(scale.Hi > scale.Lo)) return {};
  if (scale.Log && scale.Lo > 0) return LogTicks(scale.Lo, scale.Hi, count);
  return LinearTicks(scale.Lo, scale.Hi, count);
}

namespace {

constexpr int kLeastLabels = 4;

std::vector<PlacedLabel> PlaceValueLabels(const ValueScale& scale,
                                          const std::vector<ValueTick>& ticks, int height,
                                          double labelHeight) {
  std::vector<std::pair<double, std::string>> at;
  for (const ValueTick& t : ticks) {
    const double y = std::clamp((height - 1) - scale.Fraction(t.Value) * (height - 1), -1e6, 1e6);
    if (y < -0.5 || y > height - 0.5) continue;
    at.emplace_back(y, t.Label);
  }
  return PlaceLabels(at, height, 0, true, [&](const std::string&) { return labelHeight; });
}

}  // namespace

ValueAxisLabels LabelValueAxis(const ValueScale& scale, int height, double labelHeight,
                               int spacing) {
  const auto labelled = [&](int count) {
    ValueAxisLabels axis;
    axis.ticks = ValueTicks(scale, count);
    axis.labels = PlaceValueLabels(scale, axis.ticks, height, labelHeight);
    return axis;
  };
  // Four labels or more, each tick with its own: no gap in the labels' steps.
  const auto whole = [](const ValueAxisLabels& axis) {
    return axis.labels.size() >= static_cast<std::size_t>(kLeastLabels) &&
           axis.labels.size() == axis.ticks.size();
  };
  const int wanted = std::max(kLeastLabels, height / std::max(1, spacing));
  ValueAxisLabels best = labelled(wanted);
  if (whole(best) || !(labelHeight > 0)) return best;
  // Else the tick count nearest the wanted one, fewer first, whose ticks all
  // get labels; failing that, the one that places the most.
  const int last = kLeastLabels + 2 * static_cast<int>(height / labelHeight);
  for (int count = wanted - 1; count >= kLeastLabels; --count) {
    ValueAxisLabels axis = labelled(count);
    if (whole(axis)) return axis;
    if (axis.labels.size() > best.labels.size()) best = std::move(axis);
  }
  for (int count = wanted + 1; count <= last; ++count) {
    ValueAxisLabels axis = labelled(count);
    if (whole(axis)) return axis;
    if (axis.labels.size() > best.labels.size()) best = std::move(axis);
  }
  return best;
}

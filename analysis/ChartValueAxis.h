#pragma once

// The chart's value axes, kept free of painting: the range a lane draws (found
// from its values or set by the user, linear or logarithmic), its zoom, and
// its ticks with labels. Every range of doubles works, from denormals to
// -1.8e308 .. 1.8e308: the arithmetic is done in long double.

#include <string>
#include <vector>

#include "ChartTimeAxis.h"

struct ValueScale {
  double Lo = 0, Hi = 1;
  bool Log = false;  // then 0 < Lo < Hi
  bool operator==(const ValueScale&) const = default;

  // Where v lies: 0 at Lo, 1 at Hi (outside for values outside; on a log
  // scale a value not above 0 lies far below).
  double Fraction(double v) const;
  double ValueAt(double fraction) const;
};

// The scale drawn for finite values lo .. hi (lo > hi: there are none): 5 %
// room above and below, and a span of at least 1e-10 of the values' size (and
// 1e-318) so that round ticks can still be told apart. On a log scale lo is
// the least value above 0 (none: three decades below hi).
ValueScale AutoScale(double lo, double hi, bool log);
// A scale typed in: lo and hi in either order; none for equal or non-finite
// ones, or on a log scale for those not above 0.
bool MakeScale(double lo, double hi, bool log, ValueScale& out);
// Zooms by factor (below 1: in) keeping the value at fraction `anchor` in place.
ValueScale ZoomScale(const ValueScale& scale, double anchor, double factor);

struct ValueTick {
  double Value;
  std::string Label;
};
// Round ticks inside the scale, about `count` of them and never fewer than
// four: 1, 2 or 5 times a power of ten; on a log scale the powers of ten (or
// with 2 and 5 between them where the decades are few, or as a linear scale
// where even those are too few). Labels carry the digits the step needs, in
// exponent form for very large or small values: "-2000000000", "0.25",
// "1.5e+308".
std::vector<ValueTick> ValueTicks(const ValueScale& scale, int count);

// The ticks and labels of a value axis `height` pixels long drawn at `scale`,
// each label `labelHeight` pixels along the axis and placed by its top edge
// from the axis's top (the highest value first); of two labels that would
// overlap the second is left out. The ticks come about one per `spacing`
// pixels; where some of their labels do not fit apart, the tick count
// nearest that (fewer first) whose ticks all get labels, four or more, is
// taken instead, and failing that the one that places the most labels.
struct ValueAxisLabels {
  std::vector<ValueTick> ticks;
  std::vector<PlacedLabel> labels;
};
ValueAxisLabels LabelValueAxis(const ValueScale& scale, int height, double labelHeight,
                               int spacing);
// The axis length, in label heights, at which LabelValueAxis gives four labels
// or more for any range. Round ticks (1, 2 or 5 times a power of ten, or
// decades) come up to 2.5 times closer than the spacing asked for, and a log
// scale's ticks crowd at its upper end (six decades on seven label heights
// get three labels); eight label heights were enough for every one of 204,000
// random ranges, linear and log (up to twelve decades), at label heights of
// 10 to 26 pixels.
constexpr int kAxisLabelHeights = 8;

/*
 * Checks the arithmetic behind a chart's two axes. For time, a view is zoomed, panned and clamped
 * within the trend, then turned into ticks, with the date and clock name as parts below them, in
 * UTC or in a clock with daylight saving. For values, a range becomes a scale, and the scale
 * becomes labelled ticks. Label placement is tested apart from both, with a made-up text width.
 * Many cases sit at the limits of int64_t and double, where plain arithmetic would overflow.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ChartTimeAxis.h"
#include "ChartValueAxis.h"
#include "ValueRanges.h"

namespace {

constexpr int64_t kSecond = 10'000'000;
constexpr int64_t kHour = 3600 * kSecond;
constexpr int64_t kDay = 24 * kHour;
// Ticks of 100 ns since 1601: 12,749,011,200 s less the 11,644,473,600 s up to 1970 gives
// 1,104,537,600 in Unix time.
constexpr int64_t k2005 = 127'490'112'000'000'000;  // 2005-01-01 00:00 GMT
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

std::vector<std::string> LabelsOf(const std::vector<TimeTick>& ticks) {
  std::vector<std::string> labels;
  for (const TimeTick& t : ticks) labels.push_back(t.Label);
  return labels;
}

TEST(ChartTimeAxis, ZoomAndPanKeepTheAnchorAndStayInTheTrend) {
  const TimeView all{k2005, k2005 + 1000 * kSecond};
  const struct {
    TimeView view;
    int64_t anchor;
    double factor;
    TimeView want;
  } zooms[] = {
      // Around the middle, around an edge, out past everything, in below 5 ms.
      {all, k2005 + 500 * kSecond, 0.5, {k2005 + 250 * kSecond, k2005 + 750 * kSecond}},
      {all, k2005, 0.1, {k2005, k2005 + 100 * kSecond}},
      {{k2005 + 100 * kSecond, k2005 + 200 * kSecond}, k2005 + 150 * kSecond, 100, all},
      {{k2005, k2005 + 100'000}, k2005, 0.01, {k2005, k2005 + kMinViewTicks}},
  };
  // The factor scales the span and the anchor keeps its relative place. In the third case 100 s
  // times 100 is cut to the whole trend; in the fourth 100,000 ticks times 0.01 would be 1,000, so
  // the least span is used instead.
  for (const auto& z : zooms) EXPECT_EQ(ZoomView(z.view, z.anchor, z.factor, all), z.want);

  const TimeView part{k2005 + 100 * kSecond, k2005 + 200 * kSecond};
  EXPECT_EQ(PanView(part, 50 * kSecond, all),
            (TimeView{part.T0 + 50 * kSecond, part.T1 + 50 * kSecond}));
  // A pan past the end stops there and keeps the span of 100 s instead of shortening the view.
  EXPECT_EQ(PanView(part, 5000 * kSecond, all), (TimeView{all.T1 - 100 * kSecond, all.T1}));
  EXPECT_EQ(PanView(part, -5000 * kSecond, all), (TimeView{all.T0, all.T0 + 100 * kSecond}));
  // Bringing a tick into view moves the view as little as it takes.
  EXPECT_EQ(ViewShowing(part, k2005 + 150 * kSecond, all), part);
  EXPECT_EQ(ViewShowing(part, k2005 + 300 * kSecond, all),
            (TimeView{k2005 + 200 * kSecond, k2005 + 300 * kSecond}));

  // Pixel and tick agree both ways across the plot.
  for (double x : {0.0, 1.0, 799.5, 1599.0}) {
    // One pixel is 10^10 / 1600 = 6,250,000 ticks, so rounding to a whole tick costs far less than
    // the tolerance.
    EXPECT_NEAR(PixelOfTicks(all, TicksAtPixel(all, x, 1600), 1600), x, 1e-3);
  }
}

// Spans up to the whole 64-bit tick range: no overflow, and views that stay
// ordered and inside.
TEST(ChartTimeAxis, TheWholeTickRangeWorks) {
  const TimeView whole{kMin, kMax};
  EXPECT_EQ(WholeRange(kMin + 5, kMax - 5), whole);
  // A range of a single tick is widened to one second, here downwards, as nothing lies above kMax.
  EXPECT_EQ(WholeRange(kMax, kMax), (TimeView{kMax - kSecond, kMax}));
  EXPECT_EQ(ClampView(whole, whole), whole);
  EXPECT_EQ(ZoomView(whole, 0, 4, whole), whole);
  const TimeView half = ZoomView(whole, kMax, 0.5, whole);
  EXPECT_EQ(half.T1, kMax);
  // Half of 2^64 ticks below kMax is about 0. The tolerance allows for double arithmetic, where
  // neighbouring values just below 2^63 are 1,024 apart.
  EXPECT_NEAR(static_cast<double>(half.T0), 0, 1e6);
  EXPECT_EQ(PanView(half, kMax, whole), half);
  EXPECT_EQ(PanView(half, kMin, whole).T0, kMin);
  EXPECT_EQ(TicksAtPixel(whole, 0, 1000), kMin);
  EXPECT_EQ(TicksAtPixel(whole, 2000, 1000), kMax) << "held at the end";
  EXPECT_NEAR(PixelOfTicks(whole, kMax, 1000), 1000, 1e-6);
  EXPECT_EQ(ViewShowing({0, kSecond}, kMin, whole), (TimeView{kMin, kMin + kSecond}));
  EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
  EXPECT_EQ(SaturatingSub(kMin, 1), kMin);
  // The span of 2^64 - 1 does not fit int64_t. Half of it, rounded down, is 2^63 - 1, and added to
  // kMin that gives -1.
  EXPECT_EQ(MiddleOf(whole), -1);

  const TimeAxis axis = MakeTimeAxis(whole, 1600, 110, ChartClock::Utc());
  ASSERT_GE(axis.Ticks.size(), 2U);
  for (std::size_t i = 1; i < axis.Ticks.size(); ++i) {
    // A tick that wrapped around while stepping towards kMax would break this order.
    EXPECT_GT(axis.Ticks[i].Ticks, axis.Ticks[i - 1].Ticks);
  }
  EXPECT_EQ(LabelsOf(axis.Parts), std::vector<std::string>{"UTC"});
}

TEST(ChartTimeAxis, TicksFromMillenniaToMillisecondsWithTheDateAlwaysShown) {
  const struct {
    int64_t span;
    // Months and years count as 30 and 365 days here, but the ticks follow the calendar: 180 days
    // after 2005-01-01 is still June, while the third label of the 90-day step is 2005-07.
    int64_t step;
    std::vector<std::string> firstLabels;
    std::string part;  // the date and clock below the ticks
  } cases[] = {
      {300 * 365 * kDay, 50 * 365 * kDay, {"2050", "2100"}, "UTC"},
      {12 * 365 * kDay, 365 * kDay, {"2005", "2006", "2007"}, "UTC"},
      {3 * 365 * kDay, 90 * kDay, {"2005-01", "2005-04", "2005-07"}, "UTC"},
      {200 * kDay, 30 * kDay, {"2005-01", "2005-02"}, "UTC"},
      {20 * kDay, 2 * kDay, {"2005-01-01", "2005-01-03"}, "UTC"},
      {36 * kHour, 3 * kHour, {"2005-01-01", "03:00", "06:00"}, "2005-01-01 UTC"},
      {kHour, 5 * 60 * kSecond, {"2005-01-01", "00:05"}, "2005-01-01 UTC"},
      {100 * kSecond, 10 * kSecond, {"2005-01-01", "00:00:10"}, "2005-01-01 UTC"},
      {2 * kSecond, 200 * 10'000, {"2005-01-01", "00:00:00.200"}, "2005-01-01 UTC"},
      {20 * 10'000, 2 * 10'000, {"2005-01-01", "00:00:00.002"}, "2005-01-01 UTC"},
  };
  for (const auto& c : cases) {
    // 1600 pixels at 110 per label leave room for about 14.5 steps. For one hour that means at
    // least 4.1 minutes each, so the step becomes 5 minutes; for 20 days at least 1.4 days, so 2
    // days.
    const TimeAxis axis = MakeTimeAxis({k2005, k2005 + c.span}, 1600, 110, ChartClock::Utc());
    EXPECT_EQ(axis.Step, c.step) << c.span;
    ASSERT_GE(axis.Ticks.size(), c.firstLabels.size());
    EXPECT_LE(axis.Ticks.size(), 1600U / 110 + 2) << "labels keep their spacing";
    for (std::size_t i = 0; i < c.firstLabels.size(); ++i) {
      EXPECT_EQ(axis.Ticks[i].Label, c.firstLabels[i]) << c.span;
    }
    ASSERT_FALSE(axis.Parts.empty());
    // From steps of a day upwards the tick labels carry the date and the part names only the
    // clock. Below that, the part carries the date as well.
    EXPECT_EQ(axis.Parts.front().Label, c.part) << c.span;
  }
  // Deep inside a day no tick falls on midnight: the date is below them.
  const TimeAxis deep =
      MakeTimeAxis({k2005 + 5 * kHour, k2005 + 5 * kHour + 20'000}, 1600, 110, ChartClock::Utc());
  EXPECT_EQ(deep.Ticks.front().Label, "05:00:00.000");
  EXPECT_EQ(LabelsOf(deep.Parts), std::vector<std::string>{"2005-01-01 UTC"});
  // A day boundary inside the view starts a new part.
  const TimeAxis across =
      MakeTimeAxis({k2005 - kHour, k2005 + kHour}, 1600, 110, ChartClock::Utc());
  EXPECT_EQ(LabelsOf(across.Parts), (std::vector<std::string>{"2004-12-31 UTC", "2005-01-01 UTC"}));
}

// A clock one hour east of UTC in winter and two in summer, changing at
// 01:00 UTC on the last Sundays of March and October 2005.
ChartClock CentralEurope() {
  constexpr int64_t kSpring = k2005 + (31 + 28 + 26) * kDay + kHour;  // 2005-03-27
  constexpr int64_t kAutumn =
      k2005 + (31 + 28 + 31 + 30 + 31 + 30 + 31 + 31 + 30 + 29) * kDay + kHour;
  const auto summer = [=](int64_t t) { return t >= kSpring && t < kAutumn; };
  // The first function gives the offset to add to a UTC tick, the second the name of the clock.
  // Both capture by copy, since the returned clock outlives this function's locals.
  return {[=](int64_t t) { return summer(t) ? 2 * kHour : kHour; },
          [=](int64_t t) { return std::string(summer(t) ? "CEST" : "CET"); }};
}

TEST(ChartTimeAxis, LocalTicksAcrossDaylightSavingChanges) {
  const ChartClock clock = CentralEurope();
  // 31 + 28 + 26 = 85 days after 1 January is 27 March. Both values are midnight UTC, one hour
  // before the clock changes.
  const int64_t spring = k2005 + (31 + 28 + 26) * kDay;  // 2005-03-27 00:00 UTC
  const int64_t autumn = k2005 + 302 * kDay;             // 2005-10-30 00:00 UTC
  const struct {
    TimeView view;
    std::vector<std::string> labels;
    std::vector<std::string> parts;
  } cases[] = {
      // 00:00 .. 04:00 UTC: the clock jumps from 02:00 to 03:00.
      {{spring, spring + 4 * kHour},
       {"01:00", "03:00", "04:00", "05:00", "06:00"},
       {"2005-03-27 CET", "2005-03-27 CEST"}},
      // The hour from 02:00 to 03:00 comes twice, and gets its tick twice.
      {{autumn - kHour, autumn + 3 * kHour},
       {"01:00", "02:00", "02:00", "03:00", "04:00"},
       {"2005-10-30 CEST", "2005-10-30 CET"}},
  };
  for (const auto& c : cases) {
    const TimeAxis axis = MakeTimeAxis(c.view, 500, 100, clock);
    EXPECT_EQ(LabelsOf(axis.Ticks), c.labels);
    EXPECT_EQ(LabelsOf(axis.Parts), c.parts);
    for (std::size_t i = 1; i < axis.Ticks.size(); ++i) {
      // Ticks are UTC, so they stay one hour apart even where the local labels skip or repeat an
      // hour.
      EXPECT_EQ(axis.Ticks[i].Ticks - axis.Ticks[i - 1].Ticks, kHour) << "evenly spaced";
    }
  }
  // Day ticks fall on local midnights on either side of the change.
  const TimeAxis days = MakeTimeAxis({spring - 3 * kDay, spring + 3 * kDay}, 700, 100, clock);
  ASSERT_GE(days.Ticks.size(), 6U);
  EXPECT_EQ(days.Ticks[2].Label, "2005-03-27");
  // Midnight on the 27th is still winter time, 23:00 UTC the day before. The next midnight is
  // summer time, 22:00 UTC, so these two day ticks are only 23 hours apart.
  EXPECT_EQ(days.Ticks[2].Ticks, spring - kHour);
  EXPECT_EQ(days.Ticks[3].Label, "2005-03-28");
  EXPECT_EQ(days.Ticks[3].Ticks, spring + kDay - 2 * kHour);
  // The day labels already show the date, so a new part starts only where the clock's name
  // changes.
  EXPECT_EQ(LabelsOf(days.Parts), (std::vector<std::string>{"CET", "CEST"}));
}

TEST(ChartTimeAxis, LabelsStayInsideAndApart) {
  // Ten pixels per character make the cases easy to follow: centred at 0, "aaaa" would cover -20
  // to 20 and is moved to 0 to 40. There it meets "bb" at 20 to 40, which is dropped.
  const auto width = [](const std::string& text) {
    return 10.0 * static_cast<double>(text.size());
  };
  const struct {
    std::vector<std::pair<double, std::string>> labels;
    bool centred;
    std::vector<PlacedLabel> want;
  } cases[] = {
      // Centred labels at both ends are moved inside; one crowding its
      // predecessor is left out.
      {{{0, "aaaa"}, {30, "bb"}, {200, "cccc"}}, true, {{0, "aaaa"}, {160, "cccc"}}},
      {{{100, "aaaa"}, {130, "bbbb"}}, true, {{80, "aaaa"}}},
      // Starting labels: of two crowding each other the later one stays.
      {{{0, "aaaa"}, {20, "bbbb"}, {150, "cc"}}, false, {{20, "bbbb"}, {150, "cc"}}},
      {{{195, "dddd"}}, false, {{160, "dddd"}}},
      // In any order, as value labels come from the foot of an axis up.
      {{{150, "cc"}, {80, "bb"}, {10, "aa"}}, true, {{0, "aa"}, {70, "bb"}, {140, "cc"}}},
  };
  for (const auto& c : cases) {
    // The plot is 200 wide and labels need a gap of 5. The result runs from left to right,
    // whatever the order of the input.
    const std::vector<PlacedLabel> placed = PlaceLabels(c.labels, 200, 5, c.centred, width);
    ASSERT_EQ(placed.size(), c.want.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].At, c.want[i].At) << c.want[i].Text;
      EXPECT_EQ(placed[i].Text, c.want[i].Text);
    }
  }
}

TEST(ChartValueAxis, EveryRangeGetsAtLeastFourDistinctLabels) {
  for (const testsupport::ValueRange& r : testsupport::kValueRanges) {
    const ValueScale scale = AutoScale(r.lo, r.hi, r.log);
    ASSERT_LT(scale.Lo, scale.Hi) << r.lo << " " << r.hi;
    // A log scale cannot start at or below 0, so for such a range Lo may lie above r.lo.
    if (!r.log || r.lo > 0) {
      EXPECT_LE(scale.Lo, r.lo);
    }
    EXPECT_GE(scale.Hi, r.hi);
    EXPECT_TRUE(std::isfinite(scale.Lo) && std::isfinite(scale.Hi));
    const std::vector<ValueTick> ticks = ValueTicks(scale, 5);
    ASSERT_GE(ticks.size(), 4U) << r.lo << " .. " << r.hi << (r.log ? " log" : "");
    EXPECT_LE(ticks.size(), 20U);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      // Halving before subtracting keeps the span finite even for a scale from -DBL_MAX to
      // DBL_MAX. The slack lets a tick at an end be off by rounding.
      const double slack = (scale.Hi / 2 - scale.Lo / 2) * 1e-8;
      EXPECT_GE(ticks[i].Value, scale.Lo - slack);
      EXPECT_LE(ticks[i].Value, scale.Hi + slack);
      EXPECT_LE(ticks[i].Label.size(), 20U) << ticks[i].Label;
      if (i > 0) {
        EXPECT_GT(ticks[i].Value, ticks[i - 1].Value);
        EXPECT_NE(ticks[i].Label, ticks[i - 1].Label) << r.lo << " .. " << r.hi;
      }
    }
  }
}

TEST(ChartValueAxis, LabelsCarryTheDigitsTheStepNeeds) {
  const auto labels = [](double lo, double hi, bool log = false) {
    std::vector<std::string> out;
    for (const ValueTick& t : ValueTicks({lo, hi, log}, 5)) out.push_back(t.Label);
    return out;
  };
  EXPECT_EQ(labels(0, 100), (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
  EXPECT_EQ(labels(-2.1e9, 0.1e9), (std::vector<std::string>{"-2000000000", "-1500000000",
                                                             "-1000000000", "-500000000", "0"}));
  EXPECT_EQ(labels(-0.3, 0.25),
            (std::vector<std::string>{"-0.3", "-0.2", "-0.1", "0", "0.1", "0.2"}));
  // The next step, 2.0e+308, is beyond DBL_MAX, so the ticks must end at 1.5e+308. Its one decimal
  // is given to the other labels too, except 0.
  EXPECT_EQ(labels(0, DBL_MAX),
            (std::vector<std::string>{"0", "5.0e+307", "1.0e+308", "1.5e+308"}));
  EXPECT_EQ(labels(1, 1e4, true), (std::vector<std::string>{"1", "10", "100", "1000", "10000"}));
  EXPECT_EQ(labels(1e-200, 1e200, true).front(), "1e-200");

  // Zoom keeps the anchor's value in place; a log scale zooms in decades.
  const ValueScale zoomed = ZoomScale({0, 100, false}, 0.25, 0.5);
  EXPECT_DOUBLE_EQ(zoomed.Lo, 12.5);
  EXPECT_DOUBLE_EQ(zoomed.Hi, 62.5);
  // Four decades become two around the middle at 10^2, hence 10 to 1000.
  const ValueScale decades = ZoomScale({1, 1e4, true}, 0.5, 0.5);
  EXPECT_NEAR(std::log10(decades.Lo), 1, 1e-9);
  EXPECT_NEAR(std::log10(decades.Hi), 3, 1e-9);
  // 1e-318 times 1e-9 is less than the smallest double above 0, so the span would collapse; the
  // scale comes back unchanged.
  EXPECT_EQ(ZoomScale({0, 1e-318, false}, 0.5, 1e-9), (ValueScale{0, 1e-318, false}))
      << "no zoom below the least span";
  ValueScale typed;
  // Ends given in reverse order are swapped, not refused. Equal or infinite ends are refused
  // below.
  EXPECT_TRUE(MakeScale(10, -5, false, typed));
  EXPECT_EQ(typed, (ValueScale{-5, 10, false}));
  EXPECT_FALSE(MakeScale(0, 10, true, typed)) << "a log scale starts above 0";
  EXPECT_FALSE(MakeScale(1, 1, false, typed));
  EXPECT_FALSE(MakeScale(1, INFINITY, false, typed));
}

}  // namespace

/*
 * Lays out a chart of several series in a rectangle, paints it, and afterwards tells which lane or
 * legend entry lies under a point. PaintChart drives the work: it wraps the legend, groups the
 * shown series into lanes by units, chooses the value scales, and derives the margins and so the
 * plot rectangle from the widths of their labels. The helpers share one Painting whose layout is
 * filled step by step, so a helper that turns times into pixels must run after the plot rectangle
 * is set. The finished layout goes back to the caller for its hit tests.
 */
#include "ChartPainter.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ChartSeriesData.h"
#include "ChartSeriesPaint.h"
#include "DateTimeTools.h"
#include "ThreadTools.h"

namespace {

constexpr int kTickLabelSpacing = 110;  // pixels between time labels at least
constexpr int kLaneGap = 6;
constexpr int kValueLabelSpacing = 28;  // pixels of lane height per value label
constexpr int kSwatch = 10;
// Room above the lanes (below the legend) and for the time axis below them.
constexpr int kAboveLanes = 8;

// A value label's height along its axis: labels of digits only need their
// ascent to stay apart.
double ValueLabelHeight(const QFontMetrics& metrics) { return metrics.ascent() + 2.0; }
// Two rows of text: the tick labels start 6 pixels below the plot and the date row follows one
// font height lower, which leaves the other 6 pixels spare beneath.
int TimeAxisHeight(const QFontMetrics& metrics) { return 2 * metrics.height() + 12; }

// Both terms are divided before the subtraction, so that a tick count near the lower end of int64
// cannot overflow. Parts of a millisecond are dropped.
qint64 MsSince1970(int64_t ticks) {
  return static_cast<qint64>(ticks / kTicksPerMilli - kTicks1601To1970 / kTicksPerMilli);
}

struct Painting {
  QPainter& p;
  const ChartScene& scene;
  TimeView view;
  const ChartMarks& marks;
  const ChartColours& colours;
  double dpr;
  ChartLayout layout;

  double X(int64_t ticks) const {
    return layout.plot.left() + PixelOfTicks(view, ticks, layout.plot.width());
  }
};

bool Finite(double v) { return std::isfinite(v); }

// The legend: one entry per series, wrapped into rows; returns its height.
int LayoutLegend(Painting& c, const QRect& area) {
  const QFontMetrics metrics = c.p.fontMetrics();
  int x = area.left() + 8, y = area.top() + 4;
  for (std::size_t i = 0; i < c.scene.Series().size(); ++i) {
    const int w = kSwatch + 4 + metrics.horizontalAdvance(c.scene.Series()[i].Label());
    // The first test keeps an entry wider than the area on the row where it starts; without it,
    // such an entry would move down and leave an empty row behind.
    if (x > area.left() + 8 && x + w > area.right() - 8) {
      x = area.left() + 8;
      y += metrics.height();
    }
    c.layout.legend.push_back({QRect(x, y, w, metrics.height()), static_cast<int>(i)});
    x += w + 16;
  }
  return c.layout.legend.empty() ? 0 : y + metrics.height() - area.top();
}

void PaintLegend(Painting& c) {
  const QFontMetrics metrics = c.p.fontMetrics();
  for (const ChartLegendEntry& entry : c.layout.legend) {
    const ChartSeries& s = c.scene.Series()[static_cast<std::size_t>(entry.series)];
    const QColor colour = c.colours.SeriesColour(s.Colour);
    const QRect swatch(entry.rect.left(), entry.rect.center().y() - kSwatch / 2, kSwatch, kSwatch);
    c.p.setPen(colour);
    if (s.Shown) c.p.fillRect(swatch, colour);
    c.p.drawRect(swatch.adjusted(0, 0, -1, -1));
    c.p.setPen(s.Shown ? c.colours.Text : c.colours.Axis);
    // QRect::right() is left + width - 1, so this is 14 pixels from the entry's left: the swatch's
    // 10 and the gap of 4 that LayoutLegend counted.
    c.p.drawText(QPoint(swatch.right() + 5, entry.rect.top() + metrics.ascent()), s.Label());
  }
}

void PaintLane(Painting& c, const QRect& area, const ChartLane& lane,
               const std::vector<ValueTick>& ticks) {
  const QFontMetrics metrics = c.p.fontMetrics();
  const QRect& r = lane.rect;
  for (const ValueTick& t : ticks) {
    const double y = lane.ToY(t.Value);
    if (y < r.top() - 0.5 || y > r.bottom() + 0.5) continue;
    // The right axis of a shared band marks its ticks at the edge only.
    c.p.setPen(lane.right ? c.colours.Axis : c.colours.Grid);
    if (lane.right) {
      c.p.drawLine(QPointF(r.right() - 4, y), QPointF(r.right(), y));
    } else {
      c.p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
  }
  c.p.setPen(c.colours.Axis);
  for (const PlacedLabel& label : lane.labels) {
    const QString text = QString::fromStdString(label.Text);
    if (lane.right) {
      c.p.drawText(
          QRectF(r.right() + 6, r.top() + label.At, area.right() - r.right() - 6, metrics.height()),
          Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
      c.p.drawText(
          QRectF(area.left(), r.top() + label.At, r.left() - 6 - area.left(), metrics.height()),
          Qt::AlignRight | Qt::AlignVCenter, text);
    }
  }
  c.p.drawRect(r.adjusted(0, 0, -1, -1));
  if (!lane.units.isEmpty()) {
    const int w = metrics.horizontalAdvance(lane.units) + 8;
    const QRect box(lane.right ? r.right() - w : r.left() + 1, r.top() + 1, w, metrics.height());
    QColor back = c.colours.Background;
    back.setAlpha(210);
    c.p.fillRect(box, back);
    c.p.setPen(c.colours.Text);
    c.p.drawText(box, Qt::AlignCenter, lane.units);
  }
}

void PaintTimeAxis(Painting& c) {
  const QRect& plot = c.layout.plot;
  const QFontMetrics metrics = c.p.fontMetrics();
  const TimeAxis axis =
      MakeTimeAxis(c.view, plot.width(), kTickLabelSpacing, ChartClockOf(c.marks.localTime));
  std::vector<std::pair<double, std::string>> labels;
  for (const TimeTick& tick : axis.Ticks) {
    const double x = c.X(tick.Ticks);
    if (x < plot.left() || x > plot.right()) continue;
    c.p.setPen(c.colours.Grid);
    for (const ChartLane& lane : c.layout.lanes)
      c.p.drawLine(QPointF(x, lane.rect.top()), QPointF(x, lane.rect.bottom()));
    c.p.setPen(c.colours.Axis);
    c.p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
    labels.emplace_back(x - plot.left(), tick.Label);
  }
  const auto width = [&](const std::string& text) {
    return static_cast<double>(metrics.horizontalAdvance(QString::fromStdString(text)));
  };
  c.p.setPen(c.colours.Axis);
  const double row1 = plot.bottom() + 6 + metrics.ascent();
  for (const PlacedLabel& label : PlaceLabels(labels, plot.width(), 8, true, width))
    c.p.drawText(QPointF(plot.left() + label.At, row1), QString::fromStdString(label.Text));
  // Each stretch of one date and one clock, named at its start.
  std::vector<std::pair<double, std::string>> parts;
  for (const TimeTick& part : axis.Parts) {
    // A stretch that began before the view is named at the plot's left edge: with the plot at 60
    // and the start at pixel 20, the position -40 becomes 0.
    parts.emplace_back(std::max(0.0, c.X(part.Ticks) - plot.left()), part.Label);
  }
  c.p.setPen(c.colours.Text);
  for (const PlacedLabel& label : PlaceLabels(parts, plot.width(), 12, false, width)) {
    c.p.drawText(QPointF(plot.left() + label.At, row1 + metrics.height()),
                 QString::fromStdString(label.Text));
  }
}

void PaintSpans(Painting& c) {
  // Clips the range to the lane. The pixel at its end is included, so a single instant at pixel
  // 100 fills 100 to 101. A range that clipping leaves narrower than a pixel is still drawn one
  // pixel wide; one farther outside gives x1 <= x0 and is skipped.
  const auto fill = [&](const QRect& rect, int64_t a, int64_t b, const QColor& colour) {
    const double x0 = std::max<double>(rect.left(), c.X(a));
    const double x1 = std::min<double>(rect.right() + 1, c.X(b) + 1);
    if (x1 > x0)
      c.p.fillRect(QRectF(x0, rect.top(), std::max(1.0, x1 - x0), rect.height()), colour);
  };
  for (const ChartLane& lane : c.layout.lanes) {
    for (const int i : lane.series) {
      const auto span = c.scene.Series()[static_cast<std::size_t>(i)].Data().UninitializedSpan();
      if (span) fill(lane.rect, span->first, span->second, c.colours.Uninitialized);
    }
    if (c.marks.page) fill(lane.rect, c.marks.page->first, c.marks.page->second, c.colours.Page);
  }
}

void PaintMarks(Painting& c) {
  const QRect& plot = c.layout.plot;
  // Returns the line's x, in the middle of its pixel, or -1 when the time lies outside the plot
  // and nothing was drawn; the ring below depends on that answer.
  const auto vertical = [&](int64_t t, const QColor& colour, Qt::PenStyle style) {
    const double x = c.X(t) + 0.5;
    if (x < plot.left() || x > plot.right() + 1) return -1.0;
    c.p.setPen(QPen(colour, 1, style));
    c.p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    return x;
  };
  for (const auto& cursor : {c.marks.cursorA, c.marks.cursorB}) {
    if (cursor) vertical(*cursor, c.colours.Cursor, Qt::SolidLine);
  }
  if (!c.marks.selected) return;
  const EnvelopeSample& s = *c.marks.selected;
  const double x = vertical(s.Ticks, c.colours.Selected, Qt::DotLine);
  const ChartSeries* series = c.scene.Find(0, s.File);
  // A gap sample has no height on the value axis, so it gets the line without a ring. The finite
  // test also keeps NaN away from ToY, whose clamp would let it through.
  if (x < 0 || !series || s.Status != SampleStatus::Ok || !Finite(s.Value)) return;
  for (const ChartLane& lane : c.layout.lanes) {
    // The subtraction needs Find to return a pointer into the vector that Series() gives. A hidden
    // series is in no lane, so its sample gets no ring.
    const int index = static_cast<int>(series - c.scene.Series().data());
    if (std::find(lane.series.begin(), lane.series.end(), index) == lane.series.end()) continue;
    c.p.setRenderHint(QPainter::Antialiasing, true);
    c.p.setPen(QPen(c.colours.Selected, 2));
    c.p.drawEllipse(QPointF(x, lane.ToY(s.Value)), 4.5, 4.5);
    c.p.setRenderHint(QPainter::Antialiasing, false);
  }
}

}  // namespace

// Fraction 0 falls on the lane's bottom pixel row and 1 on its top row, hence height - 1: with
// bottom 110 and height 101, a fraction of 0.25 gives 110 - 25 = 85. The clamp keeps values far
// outside the scale from giving the painter extreme coordinates.
double ChartLane::ToY(double value) const {
  const double y = rect.bottom() - scale.Fraction(value) * (rect.height() - 1);
  return std::clamp(y, -1e6, 1e6);
}

double ChartLane::ValueAtY(double y) const {
  return scale.ValueAt((rect.bottom() - y) / std::max(1, rect.height() - 1));
}

// Lanes also claim half of the gap beside them: one ending at row 100 takes rows up to 103, and
// the next, starting at 107, begins at 104, so no row between them is lost. The result points into
// lanes and lasts as long as that vector is unchanged.
const ChartLane* ChartLayout::LaneAt(const QPoint& at) const {
  const ChartLane* found = nullptr;
  for (const ChartLane& lane : lanes) {
    if (at.y() < lane.rect.top() - kLaneGap / 2 || at.y() > lane.rect.bottom() + kLaneGap / 2)
      continue;
    if (!found || (lane.right && at.x() > lane.rect.center().x())) found = &lane;
  }
  return found;
}

int ChartLayout::LegendAt(const QPoint& at) const {
  for (const ChartLegendEntry& entry : legend) {
    if (entry.rect.contains(at)) return entry.series;
  }
  return -1;
}

int LeastLaneHeight(const QFontMetrics& metrics) {
  return static_cast<int>(std::ceil(kAxisLabelHeights * ValueLabelHeight(metrics)));
}

// Adds up the parts that PaintChart subtracts, so the two have to change together. The final 1 is
// there because QRect::bottom() is the last row inside the rectangle; with it, bandHeight(bands)
// comes out at exactly LeastLaneHeight.
int LeastChartHeight(const QFontMetrics& metrics, int bands) {
  const int legend = metrics.height() + 4;
  return legend + kAboveLanes + bands * LeastLaneHeight(metrics) + (bands - 1) * kLaneGap +
         TimeAxisHeight(metrics) + 1;
}

int64_t LocalOffsetTicks(int64_t t) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(MsSince1970(t), QTimeZone::utc());
  return int64_t{QTimeZone::systemTimeZone().offsetFromUtc(at)} * kTicksPerSecond;
}

QString ZoneName(bool localTime, int64_t t) {
  if (!localTime) return QStringLiteral("UTC");
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(MsSince1970(t), QTimeZone::utc());
  QString name = QTimeZone::systemTimeZone().abbreviation(at);
  if (!name.isEmpty() && name.at(0).isLetter()) return name;
  const int seconds = QTimeZone::systemTimeZone().offsetFromUtc(at);
  // The sign comes from the seconds and the digits from the absolute value, so an offset under an
  // hour keeps its sign: -1800 gives UTC-00:30, and -12600 gives UTC-03:30.
  const int minutes = std::abs(seconds) / 60;
  return QStringLiteral("UTC%1%2:%3")
      .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The local clock holds functions of the tick count, not one fixed offset, so the two sides of a
// daylight saving change can differ in offset and name.
ChartClock ChartClockOf(bool localTime) {
  if (!localTime) return ChartClock::Utc();
  return {LocalOffsetTicks, [](int64_t t) { return ZoneName(true, t).toStdString(); }};
}

ChartLayout PaintChart(QPainter& painter, const QRect& area, const ChartScene& scene, TimeView view,
                       const ChartMarks& marks, const ChartColours& colours, ThreadTeam* team,
                       SeriesReadings* readings) {
  std::optional<ThreadTeam> ownTeam;
  if (!team) team = &ownTeam.emplace(AvailableCores());
  painter.save();
  const QFontMetrics metrics = painter.fontMetrics();
  const double dpr = painter.device() ? std::max(1.0, painter.device()->devicePixelRatioF()) : 1;
  Painting c{painter, scene, view, marks, colours, dpr, {}};
  const int legendHeight = LayoutLegend(c, area);

  // One lane per units text of the shown series, in the order they come.
  for (std::size_t i = 0; i < scene.Series().size(); ++i) {
    const ChartSeries& s = scene.Series()[i];
    if (!s.Shown) continue;
    auto lane = std::find_if(c.layout.lanes.begin(), c.layout.lanes.end(),
                             [&](const ChartLane& l) { return l.units == s.Units; });
    // insert returns an iterator to the new lane; after a push_back the old iterator could dangle.
    if (lane == c.layout.lanes.end())
      lane = c.layout.lanes.insert(lane, ChartLane{{}, s.Units, {}, {}, false, {}});
    lane->series.push_back(static_cast<int>(i));
  }
  // With nothing shown, one empty lane still provides a frame and keeps the band count from being
  // zero in the division below.
  if (c.layout.lanes.empty()) c.layout.lanes.push_back({});
  const int top = area.top() + legendHeight + kAboveLanes;
  const int bottom = area.bottom() - TimeAxisHeight(metrics);
  // A band per axis, or where those would be too low for four labels, a band
  // per two axes.
  const auto axes = static_cast<int>(c.layout.lanes.size());
  // The gaps come off first: 300 pixels in three bands give (300 - 12) / 3 = 96.
  const auto bandHeight = [&](int bands) {
    return (bottom - top - (bands - 1) * kLaneGap) / bands;
  };
  const bool paired = axes > 1 && bandHeight(axes) < LeastLaneHeight(metrics);
  // Rounds up, so five axes take three bands and the last holds a left axis alone.
  const int bands = paired ? (axes + 1) / 2 : axes;
  const int laneHeight = bandHeight(bands);
  // The value scales and ticks first: the widest labels set the margins.
  std::vector<std::vector<ValueTick>> ticks;
  int left = metrics.horizontalAdvance(QStringLiteral("0000")), right = 0;
  // The value ranges of the series on automatic axes, read at once.
  std::vector<const DataFileEnvelope*> ranged;
  // Maps a series' index in the scene to its place in ranges. Entries of hidden series and of
  // those on fixed axes stay 0 and are not read.
  std::vector<std::size_t> rangeOf(scene.Series().size());
  for (const ChartLane& lane : c.layout.lanes) {
    if (!scene.AxisOf(lane.units).Automatic) continue;
    for (const int s : lane.series) {
      rangeOf[static_cast<std::size_t>(s)] = ranged.size();
      ranged.push_back(&scene.Series()[static_cast<std::size_t>(s)].Data());
    }
  }
  const std::vector<std::pair<double, double>> ranges = FiniteRanges(ranged, view, *team);
  for (int i = 0; i < axes; ++i) {
    ChartLane& lane = c.layout.lanes[static_cast<std::size_t>(i)];
    lane.right = paired && i % 2 == 1;
    const AxisSetting setting = scene.AxisOf(lane.units);
    // The inverted start lets the first range replace both ends. For a lane without series,
    // AutoScale receives the infinities in this inverted order.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    if (setting.Automatic) {
      for (const int s : lane.series) {
        const std::pair<double, double>& range = ranges[rangeOf[static_cast<std::size_t>(s)]];
        lo = std::min(lo, range.first);
        hi = std::max(hi, range.second);
      }
      lane.scale = AutoScale(lo, hi, setting.Log);
    } else if (!MakeScale(setting.Lo, setting.Hi, setting.Log, lane.scale)) {
      lane.scale = AutoScale(lo, hi, false);
    }
    ValueAxisLabels labels =
        LabelValueAxis(lane.scale, laneHeight, ValueLabelHeight(metrics), kValueLabelSpacing);
    ticks.push_back(std::move(labels.ticks));
    lane.labels = std::move(labels.labels);
    int& margin = lane.right ? right : left;
    for (const ValueTick& t : ticks.back())
      margin = std::max(margin, metrics.horizontalAdvance(QString::fromStdString(t.Label)));
  }
  c.layout.plot = QRect(QPoint(area.left() + left + 12, top),
                        QPoint(area.right() - (right > 0 ? right + 12 : 12), bottom));
  const QRect& plot = c.layout.plot;
  // Too small to draw: the caller gets the legend entries, but the lanes keep empty rectangles.
  // This return needs its own restore to match the save.
  if (plot.width() < 8 || laneHeight < 8) {
    painter.fillRect(area, colours.Background);
    painter.restore();
    return c.layout;
  }
  for (int i = 0; i < axes; ++i) {
    // Axes 0 and 1 share band 0, axes 2 and 3 band 1, with the same rectangle for both.
    const int band = paired ? i / 2 : i;
    c.layout.lanes[static_cast<std::size_t>(i)].rect =
        QRect(plot.left(), top + band * (laneHeight + kLaneGap), plot.width(), laneHeight);
  }
  // The division into bands can leave a few pixels over; the plot ends with the last lane so that
  // the time axis sits directly beneath it.
  c.layout.plot.setBottom(c.layout.lanes.back().rect.bottom());

  int64_t samples = 0;
  std::vector<SeriesToDraw> drawn;
  for (const ChartLane& lane : c.layout.lanes) {
    for (const int i : lane.series) {
      const ChartSeries& series = scene.Series()[static_cast<std::size_t>(i)];
      // The entry keeps a pointer to the lane, so layout.lanes must not grow or move until the
      // pictures are made.
      drawn.push_back({{&series.Data(), series.File}, &lane, colours.SeriesColour(series.Colour)});
      // The totals take no account of the view, so scrolling away from the samples does not bring
      // up the message below.
      samples += series.Data().Totals().Samples;
    }
  }
  // One column per device pixel: a plot 800 wide at a ratio of 1.5 gets 1200.
  const auto columns = static_cast<int64_t>(std::lround(plot.width() * dpr));
  // The background, legend and axes are painted while the series are read
  // (nothing is painted before them; the series go over them).
  const std::vector<SeriesPicture> pictures = PicturesOfSeries(
      PlotColumns{plot.left(), plot.width(), view, dpr}, drawn, columns, *team, readings, [&] {
        // The fill covers the whole area and so comes first; the shaded spans precede the lanes,
        // which keeps grid lines and frames visible on top of them.
        painter.fillRect(area, colours.Background);
        PaintLegend(c);
        PaintSpans(c);
        for (std::size_t i = 0; i < c.layout.lanes.size(); ++i)
          PaintLane(c, area, c.layout.lanes[i], ticks[i]);
        PaintTimeAxis(c);
      });
  PaintSeriesPictures(painter, plot, pictures, colours, *team);
  PaintMarks(c);
  if (samples == 0) {
    painter.setPen(colours.Axis);
    // The first lane has no series just when the placeholder was added, which tells a scene with
    // all series hidden from one whose series hold no samples.
    painter.drawText(plot, Qt::AlignCenter,
                     !scene.Series().empty() && c.layout.lanes.front().series.empty()
                         ? QStringLiteral("No series shown")
                         : QStringLiteral("No samples to chart"));
  }
  painter.restore();
  return c.layout;
}

#include "ChartPainter.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <vector>

#include "DateTimeTools.h"

namespace {

// Colours of the chart.
const QColor kCurve(31, 78, 156);
const QColor kGrid(225, 228, 232);
const QColor kAxis(90, 90, 90);
const QColor kNA(230, 149, 0);
const QColor kGated(142, 68, 173);
const QColor kUninitialized(222, 222, 222);
const QColor kPage(255, 243, 194);
const QColor kBoundary(150, 150, 150);
const QColor kSelected(200, 30, 30);

constexpr int kBandHeight = 4;          // the NA / GATED band, along the plot's foot
constexpr int kTickLabelSpacing = 110;  // pixels between time labels at least
constexpr int kPointSpacing = 8;        // samples further apart than this get a dot

qint64 MsSince1970(int64_t ticks) {
  return static_cast<qint64>((ticks - kTicks1601To1970) / kTicksPerMilli);
}

struct Painting {
  QPainter& p;
  const TrendEnvelope& trend;
  TimeView view;
  const ChartMarks& marks;
  ChartLayout layout;

  double X(int64_t ticks) const {
    return layout.plot.left() + PixelOfTicks(view, ticks, layout.plot.width());
  }
  double Y(double value) const { return layout.ToY(value); }
};

void ValueRange(ChartLayout& layout, const std::vector<BucketStats>& buckets) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const BucketStats& b : buckets) {
    if (b.Valid == 0 || !std::isfinite(b.Min) || !std::isfinite(b.Max)) continue;
    lo = std::min(lo, b.Min);
    hi = std::max(hi, b.Max);
  }
  if (!(lo <= hi)) {
    lo = 0;
    hi = 1;
  }
  const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::fabs(hi) * 0.05);
  layout.lo = lo - pad;
  layout.hi = hi + pad;
}

void PaintSpans(Painting& c) {
  const QRect& plot = c.layout.plot;
  const auto fillSpan = [&](int64_t a, int64_t b, const QColor& colour) {
    const double x0 = std::max<double>(plot.left(), c.X(a));
    const double x1 = std::min<double>(plot.right() + 1, c.X(b + 1));
    if (x1 > x0)
      c.p.fillRect(QRectF(x0, plot.top(), std::max(1.0, x1 - x0), plot.height()), colour);
  };
  for (const auto& file : c.trend.Files()) {
    if (const auto span = file->UninitializedSpan())
      fillSpan(span->first, span->second, kUninitialized);
  }
  if (c.marks.page) fillSpan(c.marks.page->first, c.marks.page->second, kPage);
  // Where each data file of a history file begins.
  c.p.setPen(QPen(kBoundary, 1, Qt::DashLine));
  const auto& files = c.trend.Files();
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i]->Totals().Samples == 0) continue;
    const double x = c.X(files[i]->FirstTicks());
    if (x >= plot.left() && x <= plot.right())
      c.p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
}

void PaintAxes(Painting& c) {
  const QRect& plot = c.layout.plot;
  const QFontMetrics metrics = c.p.fontMetrics();
  // Value grid and labels.
  for (const double v : ValueTicks(c.layout.lo, c.layout.hi, std::max(5, plot.height() / 28))) {
    const int y = c.layout.ToY(v);
    c.p.setPen(kGrid);
    c.p.drawLine(plot.left(), y, plot.right(), y);
    c.p.setPen(kAxis);
    const QString text = QString::number(v, 'g', 10);
    c.p.drawText(QRect(0, y - metrics.height() / 2, plot.left() - 6, metrics.height()),
                 Qt::AlignRight | Qt::AlignVCenter, text);
  }
  // Time grid and labels.
  const bool local = c.marks.localTime;
  const auto offset = [local](int64_t t) { return local ? LocalOffsetTicks(t) : int64_t{0}; };
  for (const TimeTick& tick : TimeTicks(c.view, plot.width(), kTickLabelSpacing, offset)) {
    const double x = c.X(tick.Ticks);
    if (x < plot.left() || x > plot.right()) continue;
    c.p.setPen(kGrid);
    c.p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    c.p.setPen(kAxis);
    c.p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
    const QString text = QString::fromStdString(tick.Label);
    const int w = metrics.horizontalAdvance(text);
    c.p.drawText(QPointF(x - w / 2.0, plot.bottom() + 6 + metrics.ascent()), text);
  }
  c.p.setPen(kAxis);
  c.p.drawRect(plot.adjusted(0, 0, -1, -1));
  // The clock the axis shows, and the units of the values.
  const QString zone = QStringLiteral("Time (%1)").arg(ZoneName(local, c.view.T0));
  c.p.drawText(
      QRect(plot.left(), plot.bottom() + 6 + metrics.height(), plot.width(), metrics.height()),
      Qt::AlignRight | Qt::AlignTop, zone);
  const QString units = QString::fromLatin1(c.trend.Units().c_str());
  if (!units.isEmpty()) {
    c.p.drawText(
        QRect(plot.left(), plot.top() - metrics.height() - 2, plot.width(), metrics.height()),
        Qt::AlignLeft | Qt::AlignBottom, units);
  }
}

void PaintEnvelope(Painting& c, const std::vector<BucketStats>& buckets) {
  const QRect& plot = c.layout.plot;
  std::vector<QLineF> lines;
  lines.reserve(buckets.size() * 2);
  const BucketStats* previous = nullptr;
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    const BucketStats& b = buckets[i];
    const double x = plot.left() + static_cast<double>(i) + 0.5;
    if (b.NA > 0 || b.Gated > 0) {
      c.p.fillRect(QRectF(x - 0.5, plot.bottom() - kBandHeight, 1, kBandHeight),
                   b.Gated > b.NA ? kGated : kNA);
    }
    if (b.Valid == 0) {
      // A column with samples but none valid breaks the curve; an empty one
      // (samples further apart than a pixel) does not.
      if (b.Samples > 0) previous = nullptr;
      continue;
    }
    if (previous) lines.emplace_back(x - 1, c.Y(previous->LastValue), x, c.Y(b.FirstValue));
    lines.emplace_back(x, c.Y(b.Max) - 0.5, x, c.Y(b.Min) + 0.5);
    previous = &b;
  }
  c.p.setPen(QPen(kCurve, 1));
  c.p.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void PaintSamples(Painting& c, const std::vector<EnvelopeSample>& samples) {
  const QRect& plot = c.layout.plot;
  QPainterPath path;
  bool open = false;
  int32_t file = -1;
  for (const EnvelopeSample& s : samples) {
    const double x = c.X(s.Ticks) + 0.5;
    if (s.Status != SampleStatus::Ok) {
      c.p.fillRect(QRectF(x - 1, plot.bottom() - kBandHeight, 3, kBandHeight),
                   s.Status == SampleStatus::Gated ? kGated : kNA);
      open = false;
      continue;
    }
    const QPointF at(x, c.Y(s.Value));
    if (open && s.File == file) {
      path.lineTo(at);
    } else {
      path.moveTo(at);
    }
    open = true;
    file = s.File;
  }
  c.p.setRenderHint(QPainter::Antialiasing, true);
  c.p.setPen(QPen(kCurve, 1.5));
  c.p.drawPath(path);
  const double spacing =
      samples.size() > 1 ? plot.width() / static_cast<double>(samples.size()) : plot.width();
  if (spacing >= kPointSpacing) {
    c.p.setBrush(kCurve);
    for (const EnvelopeSample& s : samples) {
      if (s.Status == SampleStatus::Ok)
        c.p.drawEllipse(QPointF(c.X(s.Ticks) + 0.5, c.Y(s.Value)), 2.5, 2.5);
    }
    c.p.setBrush(Qt::NoBrush);
  }
  c.p.setRenderHint(QPainter::Antialiasing, false);
}

void PaintSelected(Painting& c) {
  if (!c.marks.selected) return;
  const EnvelopeSample& s = *c.marks.selected;
  const QRect& plot = c.layout.plot;
  const double x = c.X(s.Ticks) + 0.5;
  if (x < plot.left() || x > plot.right() + 1) return;
  c.p.setPen(QPen(kSelected, 1, Qt::DotLine));
  c.p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  if (s.Status == SampleStatus::Ok) {
    c.p.setRenderHint(QPainter::Antialiasing, true);
    c.p.setPen(QPen(kSelected, 2));
    c.p.drawEllipse(QPointF(x, c.Y(s.Value)), 4.5, 4.5);
    c.p.setRenderHint(QPainter::Antialiasing, false);
  }
}

}  // namespace

int ChartLayout::ToY(double value) const {
  const double f = (value - lo) / (hi - lo);
  const double y = plot.bottom() - f * (plot.height() - 1);
  return static_cast<int>(std::lround(std::clamp(y, -1e6, 1e6)));
}

int64_t LocalOffsetTicks(int64_t t) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(MsSince1970(t), Qt::UTC);
  return int64_t{QTimeZone::systemTimeZone().offsetFromUtc(at)} * kTicksPerMilli * 1000;
}

QString ZoneName(bool localTime, int64_t t) {
  if (!localTime) return QStringLiteral("UTC");
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(MsSince1970(t), Qt::UTC);
  const QString name = QTimeZone::systemTimeZone().abbreviation(at);
  return name.isEmpty() ? QStringLiteral("local time") : name;
}

TimeView WholeView(const TrendEnvelope& trend) {
  constexpr int64_t kSecond = kTicksPerMilli * 1000;
  if (trend.Totals().Samples == 0) {
    const int64_t start = trend.Files().empty() ? kTicks1601To1970
                                                : trend.Files().front()->Header().StartTime.Int64();
    return {start, start + 3600 * kSecond};
  }
  const int64_t t0 = trend.FirstTicks(), t1 = trend.LastTicks();
  const int64_t room = std::max<int64_t>((t1 - t0) / 100, t1 == t0 ? kSecond : kMinViewTicks);
  return {t0 - room, t1 + room};
}

ChartLayout PaintChart(QPainter& painter, const QRect& area, const TrendEnvelope& trend,
                       TimeView view, const ChartMarks& marks) {
  painter.save();
  painter.fillRect(area, Qt::white);
  const QFontMetrics metrics = painter.fontMetrics();
  Painting c{painter, trend, view, marks, {}};
  const int left = metrics.horizontalAdvance(QStringLiteral("-000000.00")) + 10;
  c.layout.plot = area.adjusted(left, metrics.height() + 8, -12, -(2 * metrics.height() + 12));
  if (c.layout.plot.width() < 8 || c.layout.plot.height() < 8) {
    painter.restore();
    return c.layout;
  }
  const int width = c.layout.plot.width();
  const std::vector<BucketStats> buckets = trend.Buckets(view.T0, view.T1, width);
  int64_t inView = 0;
  for (const BucketStats& b : buckets) inView += b.Samples;
  ValueRange(c.layout, buckets);

  PaintSpans(c);
  PaintAxes(c);
  painter.setClipRect(c.layout.plot);
  bool complete = false;
  std::vector<EnvelopeSample> samples;
  if (inView <= width)
    samples = trend.Samples(view.T0, view.T1, static_cast<std::size_t>(width), complete);
  if (complete) {
    PaintSamples(c, samples);
  } else {
    PaintEnvelope(c, buckets);
  }
  PaintSelected(c);
  painter.setClipping(false);
  if (trend.Totals().Samples == 0) {
    painter.setPen(kAxis);
    painter.drawText(c.layout.plot, Qt::AlignCenter, QStringLiteral("No samples to chart"));
  }
  painter.restore();
  return c.layout;
}

#include "ChartSeriesPaint.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <utility>

#include "ChartPainter.h"
#include "ThreadTools.h"

namespace {

using Kind = SeriesPicture::Kind;

constexpr int kBandHeight = 4;    // the NA / GATED band, along a lane's foot
constexpr int kPointSpacing = 8;  // samples further apart than this get a dot
constexpr int kPathPiece = 64;    // elements of the line stroked at once
constexpr double kLineWidth = 1.5;
constexpr double kDotRadius = 2.5;
// How far past its points a call's pixels may reach: half the line's width
// and the antialiased edge, or a dot's radius and its edge.
constexpr double kReach = 4;
// Strips narrower than this are not worth a thread, nor more strips than
// these: each plays every series' calls through.
constexpr int kLeastStrip = 96;
constexpr int kMostStrips = 8;

bool Finite(double v) { return std::isfinite(v); }

void AddBand(SeriesPicture& picture, const ChartLane& lane, double x, double width, bool gated) {
  const QRectF band(x, lane.rect.bottom() + 1 - kBandHeight, width, kBandHeight);
  picture.calls.push_back({Kind::Band, band.left(), band.right(), 0, 0, band, gated});
}

void AddEnvelope(SeriesPicture& picture, const PlotColumns& plot, const ChartLane& lane,
                 const std::vector<BucketStats>& buckets) {
  std::vector<QLineF>& lines = picture.lines;
  lines.reserve(buckets.size() * 2);
  const BucketStats* previous = nullptr;
  const double column = 1 / plot.dpr;
  // Lines at most a column wide: held to a little more than the lane, so
  // that values far outside a typed or zoomed range are not stroked far away.
  const auto y = [&](double value) {
    return std::clamp(lane.ToY(value), lane.rect.top() - 2.0, lane.rect.bottom() + 3.0);
  };
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    const BucketStats& b = buckets[i];
    const double x = plot.left + (static_cast<double>(i) + 0.5) * column;
    const bool finite = Finite(b.Min) && Finite(b.Max);
    if (b.NA > 0 || b.Gated > 0 || b.NonFinite > 0 || (b.Valid > 0 && !finite))
      AddBand(picture, lane, x - column / 2, column, b.Gated > b.NA);
    if (b.Valid == 0 || !finite) {
      // A column with samples but none drawable breaks the curve; an empty one
      // (samples further apart than a pixel) does not.
      if (b.Samples > 0) previous = nullptr;
      continue;
    }
    if (previous && Finite(previous->LastValue) && Finite(b.FirstValue))
      lines.emplace_back(x - column, y(previous->LastValue), x, y(b.FirstValue));
    lines.emplace_back(x, y(b.Max) - column / 2, x, y(b.Min) + column / 2);
    previous = &b;
  }
  const double left = lines.empty() ? 0 : lines.front().x1();
  const double right = lines.empty() ? 0 : lines.back().x2();
  picture.calls.push_back({Kind::Lines, left, right, 0, lines.size(), {}, false});
}

// The part of the segment a-b inside r (Liang-Barsky), or false when none.
bool ClipSegment(const QRectF& r, QPointF& a, QPointF& b) {
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  // Ends inside stay exactly as they were, so that the line's pieces join.
  const QPointF from = a;
  if (t0 > 0) a = from + QPointF(dx * t0, dy * t0);
  if (t1 < 1) b = from + QPointF(dx * t1, dy * t1);
  return true;
}

// The path's elements as a piece of the line; the path is emptied.
void AddPiece(SeriesPicture& picture, QPainterPath& path) {
  const std::size_t first = picture.elements.size();
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    picture.elements.push_back({QPointF(e.x, e.y), e.isMoveTo()});
  }
  const QRectF bounds = path.controlPointRect();
  picture.calls.push_back({Kind::Piece,
                           bounds.left(),
                           bounds.right(),
                           first,
                           picture.elements.size() - first,
                           {},
                           false});
  path.clear();
}

void AddSamples(SeriesPicture& picture, const PlotColumns& plot, const ChartLane& lane,
                const SeriesDrawing& d) {
  const std::vector<EnvelopeSample>& samples = d.samples;
  // The line is cut to a little more than the lane before it is drawn: a
  // value far outside a typed or zoomed range would else be stroked to a
  // million pixels away.
  const QRectF room = QRectF(lane.rect).adjusted(-3, -3, 3, 3);
  QPainterPath path;
  std::optional<QPointF> last;  // the line's last point, none after a gap
  QPointF drawnTo;              // where the path's pen is
  bool penDown = false;
  const auto lineTo = [&](const QPointF& at) {
    if (last) {
      QPointF a = *last, b = at;
      if (ClipSegment(room, a, b)) {
        if (!penDown || a != drawnTo) path.moveTo(a);
        path.lineTo(b);
        drawnTo = b;
        penDown = true;
        if (path.elementCount() >= kPathPiece) {
          AddPiece(picture, path);
          path.moveTo(drawnTo);
        }
      }
    }
    last = at;
  };
  if (d.before) last = QPointF(plot.X(d.before->first) + 0.5, lane.ToY(d.before->second));
  int drawn = 0;
  for (const EnvelopeSample& s : samples) {
    const double x = plot.X(s.Ticks) + 0.5;
    if (s.Status != SampleStatus::Ok || !Finite(s.Value)) {
      AddBand(picture, lane, x - 1, 3, s.Status == SampleStatus::Gated);
      last.reset();
      penDown = false;
      continue;
    }
    const QPointF at(x, lane.ToY(s.Value));
    // A lone sample between gaps is a point of its own.
    if (!last && room.contains(at)) {
      path.moveTo(at);
      drawnTo = at;
      penDown = true;
    }
    lineTo(at);
    ++drawn;
  }
  if (d.after && last) lineTo(QPointF(plot.X(d.after->first) + 0.5, lane.ToY(d.after->second)));
  AddPiece(picture, path);
  const double spacing = plot.width / std::max(1.0, static_cast<double>(drawn));
  if (spacing < kPointSpacing) return;
  const std::size_t first = picture.dots.size();
  for (const EnvelopeSample& s : samples) {
    if (s.Status != SampleStatus::Ok || !Finite(s.Value)) continue;
    const QPointF at(plot.X(s.Ticks) + 0.5, lane.ToY(s.Value));
    if (room.contains(at)) picture.dots.push_back(at);
  }
  const double left = picture.dots.size() > first ? picture.dots[first].x() : 0;
  const double right = picture.dots.empty() ? 0 : picture.dots.back().x();
  picture.calls.push_back({Kind::Dots, left, right, first, picture.dots.size() - first, {}, false});
}

// A strip's own image, whose pixels the envelope's column lines are written
// into straight, and its clip in device pixels.
struct StripPixels {
  QImage* image;
  int dpr;
  QRect clip;
};

// The painter's fixed-point coordinate of a device coordinate (1/64 pixel).
int Fixed26Dot6(double v) { return static_cast<int>(v * 64.); }

// Whether a line is a column's: from the top down at a constant x.
bool IsColumnLine(const QLineF& l) { return l.x1() == l.x2() && l.y1() <= l.y2(); }

// The rows [top, end) a column line fills, unclipped.
std::pair<int, int> ColumnRows(const QLineF& l, int dpr) {
  return {Fixed26Dot6(l.y1() * dpr) >> 6, (Fixed26Dot6(l.y2() * dpr) + 64) >> 6};
}

// Whether the join *l between the column lines just before and after it
// sets no pixel that those two do not set anyway: a join runs one device
// pixel across, from the left column's x to the right one's, and the
// painter's one-pixel pen sets pixels of those two columns only, in rows
// between its ends' (a row's leeway either side), unless it is about one to
// two rows high (below); where both columns fill those rows, in the same
// opaque colour, the join changes nothing.
bool JoinCovered(const QLineF* l, const QLineF* from, const QLineF* to, int dpr) {
  if (l == from || l + 1 == to) return false;
  const QLineF& left = l[-1];
  const QLineF& right = l[1];
  if (!IsColumnLine(left) || !IsColumnLine(right) || left.x1() != l->x1() ||
      right.x1() != l->x2() || !std::isfinite(l->y1()) || !std::isfinite(l->y2())) {
    return false;
  }
  // A join a little steeper than one row a column can set a pixel of the
  // column after the right one: the painter places a steep line's pixels
  // row by row, and a rising one's first row from the row's top with its
  // square cap, up to a step of x (over half a column below two rows a
  // column) to the right of its end. Joins from half a row to three rows
  // high, with room to spare either side, are left to the painter.
  const double rows = std::fabs(l->y2() - l->y1()) * dpr;
  if (rows >= 0.5 && rows < 3) return false;
  const int lo = static_cast<int>(std::floor(std::min(l->y1(), l->y2()) * dpr)) - 1;
  const int hi = static_cast<int>(std::floor(std::max(l->y1(), l->y2()) * dpr)) + 1;
  for (const QLineF* column : {&left, &right}) {
    const auto [top, end] = ColumnRows(*column, dpr);
    if (lo < top || hi >= end) return false;
  }
  return true;
}

// The lines of a column, each from the top down at a constant x, written
// straight into the image as the painter's aliased one-pixel pen with square
// caps draws them: the rows from the one holding y1 less half a pixel to the
// one holding y2 plus half a pixel, in its fixed-point coordinates, clipped.
// The others (the joins between columns) are left to the painter, but for
// those that would change no pixel.
void WriteColumnLines(const StripPixels& pixels, const QLineF* from, const QLineF* to, QRgb colour,
                      std::vector<QLineF>& others) {
  const QRect& clip = pixels.clip;
  uchar* bits = const_cast<uchar*>(pixels.image->constBits());
  const qsizetype perLine = pixels.image->bytesPerLine();
  for (const QLineF* l = from; l != to; ++l) {
    // (A line with a NaN end fails the test too, and is left to the painter.)
    if (!IsColumnLine(*l)) {
      if (!JoinCovered(l, from, to, pixels.dpr)) others.push_back(*l);
      continue;
    }
    const int x = Fixed26Dot6(l->x1() * pixels.dpr) >> 6;
    if (x < clip.left() || x > clip.right()) continue;
    const auto [rowsTop, rowsEnd] = ColumnRows(*l, pixels.dpr);
    const int top = std::max(clip.top(), rowsTop);
    const int end = std::min(clip.bottom() + 1, rowsEnd);
    for (int y = top; y < end; ++y) reinterpret_cast<QRgb*>(bits + y * perLine)[x] = colour;
  }
}

// Whether the column lines of a picture may be written straight: an image of
// 32-bit pixels, an opaque colour and no antialiasing, as the painter would
// fill them.
bool WritesColumns(const StripPixels* pixels, const QPainter& p, const QColor& colour) {
  if (!pixels || p.testRenderHint(QPainter::Antialiasing) || colour.alpha() != 255) return false;
  const QImage::Format format = pixels->image->format();
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

// Plays one picture: all of it, as one painter draws the whole chart, or in
// a strip only the calls that reach into it. The calls and the painter's
// state around them are those of one pass, so that the strips agree with it.
void Play(QPainter& p, const SeriesPicture& picture, const ChartColours& colours,
          const QRect* strip, StripPixels* pixels) {
  const auto reaches = [&](const SeriesPicture::Call& call) {
    return !strip || (call.right >= strip->left() - kReach && call.left <= strip->right() + kReach);
  };
  p.setClipRect(strip ? picture.clip & *strip : picture.clip);
  bool stroking = false;  // after the last piece: antialiased, with its pen
  for (const SeriesPicture::Call& call : picture.calls) {
    switch (call.kind) {
      case Kind::Band:
        if (reaches(call)) p.fillRect(call.band, call.gated ? colours.Gated : colours.NA);
        break;
      case Kind::Lines: {
        const QLineF* from = picture.lines.data() + call.first;
        const QLineF* to = from + call.count;
        if (strip) {
          // The lines run left to right at both ends.
          from = std::lower_bound(from, to, strip->left() - kReach,
                                  [](const QLineF& l, double x) { return l.x2() < x; });
          to = std::upper_bound(from, to, strip->right() + kReach,
                                [](double x, const QLineF& l) { return x < l.x1(); });
        }
        p.setPen(QPen(picture.colour, 0));  // one device pixel wide at any scale
        if (WritesColumns(pixels, p, picture.colour)) {
          // The columns first, then the joins: one opaque colour, so the
          // order does not show.
          // The lane in the strip, and never past the image's own edges.
          pixels->clip =
              QRect(picture.clip.topLeft() * pixels->dpr, picture.clip.size() * pixels->dpr) &
              QRect(strip->topLeft() * pixels->dpr, strip->size() * pixels->dpr) &
              pixels->image->rect();
          std::vector<QLineF> joins;
          WriteColumnLines(*pixels, from, to, picture.colour.rgba(), joins);
          p.drawLines(joins.data(), static_cast<int>(joins.size()));
        } else {
          p.drawLines(from, static_cast<int>(to - from));
        }
        break;
      }
      case Kind::Piece: {
        const bool lastPiece =
            &call == &picture.calls.back() ||
            (&call + 1 == &picture.calls.back() && (&call + 1)->kind == Kind::Dots);
        if (!reaches(call)) break;
        QPainterPath path;
        for (std::size_t i = call.first; i < call.first + call.count; ++i) {
          const SeriesPicture::Element& e = picture.elements[i];
          if (e.move) {
            path.moveTo(e.at);
          } else {
            path.lineTo(e.at);
          }
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(picture.colour, kLineWidth));
        p.drawPath(path);
        stroking = lastPiece;
        if (!stroking) p.setRenderHint(QPainter::Antialiasing, false);
        break;
      }
      case Kind::Dots:
        if (!reaches(call)) break;
        if (!stroking) {
          p.setRenderHint(QPainter::Antialiasing, true);
          p.setPen(QPen(picture.colour, kLineWidth));
        }
        p.setBrush(picture.colour);
        for (std::size_t i = call.first; i < call.first + call.count; ++i) {
          const QPointF& at = picture.dots[i];
          if (!strip || (at.x() >= strip->left() - kReach && at.x() <= strip->right() + kReach))
            p.drawEllipse(at, kDotRadius, kDotRadius);
        }
        p.setBrush(Qt::NoBrush);
        stroking = true;
        break;
    }
  }
  if (stroking) p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipping(false);
}

// The image the painter paints when strips of it can be painted beside it:
// a raster image, without a transform, clip, opacity or composition of the
// painter's own, at a whole number of device pixels per unit.
QImage* StripTarget(QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (!device || device->devType() != QInternal::Image || !painter.paintEngine() ||
      painter.paintEngine()->type() != QPaintEngine::Raster) {
    return nullptr;
  }
  if (!painter.combinedTransform().isIdentity() || painter.hasClipping() ||
      painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return nullptr;
  }
  auto* image = static_cast<QImage*>(device);
  const double dpr = image->devicePixelRatio();
  return dpr == std::round(dpr) ? image : nullptr;
}

void PlayStrip(const QImage& target, QPainter::RenderHints hints, const QRect& strip,
               const std::vector<SeriesPicture>& pictures, const ChartColours& colours) {
  // A second image over the same pixels: each strip's painter writes only
  // inside its strip.
  QImage image(const_cast<uchar*>(target.constBits()), target.width(), target.height(),
               target.bytesPerLine(), target.format());
  image.setDevicePixelRatio(target.devicePixelRatio());
  QPainter p(&image);
  p.setRenderHints(hints, true);
  p.setRenderHints(~hints, false);
  StripPixels pixels{&image, static_cast<int>(image.devicePixelRatio()), {}};
  for (const SeriesPicture& picture : pictures) Play(p, picture, colours, &strip, &pixels);
}

}  // namespace

SeriesPicture PictureOfSeries(const PlotColumns& plot, const ChartLane& lane,
                              const SeriesDrawing& drawing, const QColor& colour) {
  SeriesPicture picture;
  picture.clip = lane.rect;
  picture.colour = colour;
  if (drawing.sampled) {
    AddSamples(picture, plot, lane, drawing);
  } else {
    AddEnvelope(picture, plot, lane, drawing.buckets);
  }
  return picture;
}

std::vector<SeriesPicture> PicturesOfSeries(const PlotColumns& plot,
                                            const std::vector<SeriesToDraw>& series,
                                            int64_t columns, ThreadTeam& team,
                                            SeriesReadings* readings,
                                            const std::function<void()>& alongside) {
  std::vector<SeriesPicture> pictures(series.size());
  std::vector<SeriesSource> sources;
  sources.reserve(series.size());
  for (const SeriesToDraw& s : series) sources.push_back(s.source);
  const auto picture = [&](std::size_t i, const SeriesDrawing& drawing) {
    pictures[i] = PictureOfSeries(plot, *series[i].lane, drawing, series[i].colour);
  };
  if (readings) {
    ReadSeriesDrawings(sources, plot.view, columns, plot.width, team, *readings, picture,
                       alongside);
  } else {
    ReadSeriesDrawings(sources, plot.view, columns, plot.width, team, picture, alongside);
  }
  return pictures;
}

void PaintSeriesPictures(QPainter& painter, const QRect& plot,
                         const std::vector<SeriesPicture>& pictures, const ChartColours& colours,
                         ThreadTeam& team) {
  QImage* target = StripTarget(painter);
  const int strips =
      std::clamp(std::min(team.Threads(), plot.width() / kLeastStrip), 1, kMostStrips);
  if (!target || strips <= 1) {
    for (const SeriesPicture& picture : pictures) Play(painter, picture, colours, nullptr, nullptr);
    return;
  }
  const QPainter::RenderHints hints = painter.renderHints();
  std::vector<QRect> parts;
  for (int i = 0; i < strips; ++i) {
    const int left = plot.left() + plot.width() * i / strips;
    const int right = plot.left() + plot.width() * (i + 1) / strips;
    parts.emplace_back(left, plot.top(), right - left, plot.height());
  }
  team.Run(static_cast<int32_t>(parts.size()), [&](int32_t i) {
    PlayStrip(*target, hints, parts[static_cast<std::size_t>(i)], pictures, colours);
  });
}

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>
#include <vector>

#include "ChartPainter.h"
#include "ChartSeriesPaint.h"
#include "QtTestApp.h"
#include "ThreadTools.h"

namespace {

constexpr int kWidth = 700, kHeight = 260;
constexpr int64_t kSpan = 7'000'000'000;  // ticks the view shows

ChartLane Lane(const QRect& rect) {
  ChartLane lane;
  lane.rect = rect;
  lane.scale = AutoScale(-1, 1, false);
  return lane;
}

// An envelope of every column: a wave with wide and narrow columns, values
// far off the lane, NA, GATED and non-finite columns, and empty ones.
SeriesDrawing Envelope(int64_t columns) {
  SeriesDrawing d;
  d.buckets.resize(static_cast<std::size_t>(columns));
  for (int64_t i = 0; i < columns; ++i) {
    BucketStats& b = d.buckets[static_cast<std::size_t>(i)];
    const int64_t t = i * 1000;
    if (i % 37 == 5) continue;  // no samples
    if (i % 53 == 7) {
      b.AddSample(t, 0, SampleStatus::NA);
      continue;
    }
    if (i % 71 == 9) b.AddSample(t, 0, SampleStatus::Gated);
    if (i % 89 == 11) b.AddSample(t, std::numeric_limits<double>::infinity(), SampleStatus::Ok);
    const double wave = std::sin(static_cast<double>(i) / 40.0);
    b.AddSample(t + 1, wave, SampleStatus::Ok);
    b.AddSample(t + 2, wave + (i % 13) / 20.0, SampleStatus::Ok);
    if (i % 97 == 3) b.AddSample(t + 3, 50, SampleStatus::Ok);  // far above the lane
  }
  return d;
}

// An envelope of tall columns in pairs, the second's first value a little
// above the first's last (the join between them rising one to two device
// pixels), each pair followed by a short column far below: such a join
// reaches into the column after the pair, where nothing else is drawn.
SeriesDrawing Staircase(int64_t columns) {
  SeriesDrawing d;
  d.buckets.resize(static_cast<std::size_t>(columns));
  for (int64_t i = 0; i < columns; ++i) {
    BucketStats& b = d.buckets[static_cast<std::size_t>(i)];
    const int64_t t = i * 1000;
    const double base = -0.5 + static_cast<double>(i / 3) / static_cast<double>(columns);
    const double rise = 0.008 + 0.002 * static_cast<double>(i / 3 % 17);
    switch (i % 3) {
      case 0:
        b.AddSample(t + 1, base, SampleStatus::Ok);
        b.AddSample(t + 2, base + 0.1, SampleStatus::Ok);
        b.AddSample(t + 3, base - 0.1, SampleStatus::Ok);
        b.AddSample(t + 4, base, SampleStatus::Ok);
        break;
      case 1:
        b.AddSample(t + 1, base + rise, SampleStatus::Ok);
        b.AddSample(t + 2, base + 0.1, SampleStatus::Ok);
        b.AddSample(t + 3, base - 0.1, SampleStatus::Ok);
        b.AddSample(t + 4, base - 0.05, SampleStatus::Ok);
        break;
      default:
        b.AddSample(t + 1, base - 0.6, SampleStatus::Ok);
        break;
    }
  }
  return d;
}

// Samples through the view: a zigzag of `count` with gaps, a lone sample
// between two gaps, and the neighbours outside the view the line goes on to.
SeriesDrawing Samples(int count, double phase) {
  SeriesDrawing d;
  d.sampled = true;
  for (int i = 0; i < count; ++i) {
    const int64_t t = kSpan * (2 * i + 1) / (2 * count);
    const bool gap = i % 29 == 13 || i == count / 2 - 1 || i == count / 2 + 1;
    const double v = std::sin(i * 0.7 + phase) * (i % 2 ? 0.9 : 0.4);
    d.samples.push_back({t, v, v, gap ? SampleStatus::NA : SampleStatus::Ok, 0, i + 1});
  }
  d.before = std::pair{int64_t{-kSpan / 3}, 3.0};
  d.after = std::pair{kSpan + kSpan / 5, -0.5};
  return d;
}

QImage Paint(int threads, int dpr) {
  QImage image(kWidth * dpr, kHeight * dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  const PlotColumns plot{40, kWidth - 60, TimeView{0, kSpan}, static_cast<double>(dpr)};
  const ChartLane top = Lane(QRect(plot.left, 10, plot.width, 110));
  const ChartLane bottom = Lane(QRect(plot.left, 130, plot.width, 110));
  // A lane that runs past the image's foot (an area larger than the image):
  // nothing may be drawn beyond the image.
  const ChartLane past = Lane(QRect(plot.left, 200, plot.width, 110));
  const ChartColours colours = ChartColours::Light();
  // Later series over earlier ones in both lanes.
  std::vector<SeriesPicture> pictures;
  pictures.push_back(
      PictureOfSeries(plot, top, Envelope(plot.width * dpr), colours.SeriesColour(0)));
  pictures.push_back(PictureOfSeries(plot, top, Samples(900, 0), colours.SeriesColour(1)));
  pictures.push_back(PictureOfSeries(plot, bottom, Samples(75, 1), colours.SeriesColour(2)));
  pictures.push_back(PictureOfSeries(plot, bottom, Samples(300, 2), colours.SeriesColour(3)));
  pictures.push_back(
      PictureOfSeries(plot, past, Envelope(plot.width * dpr), colours.SeriesColour(4)));
  pictures.push_back(
      PictureOfSeries(plot, top, Staircase(plot.width * dpr), colours.SeriesColour(5)));
  {
    QPainter painter(&image);
    ThreadTeam team(threads);
    PaintSeriesPictures(painter, top.rect | past.rect, pictures, colours, team);
  }
  return image;
}

// The plot painted in strips on several threads has the pixels one painter
// gives, at the seams too: the line's pieces, the envelope's lines and joins,
// the dots and the gap marks reaching across them; every join an envelope's
// columns do not hide.
TEST(ChartStrips, StripsGiveThePixelsOfOnePainter) {
  EnsureQtApp();
  for (const int dpr : {1, 2}) {
    const QImage one = Paint(1, dpr);
    for (const int threads : {2, 3, 6}) {
      const QImage strips = Paint(threads, dpr);
      int differing = 0, firstX = -1;
      for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
          if (one.pixel(x, y) == strips.pixel(x, y)) continue;
          if (firstX < 0) firstX = x;
          ++differing;
        }
      }
      EXPECT_EQ(differing, 0) << threads << " threads at " << dpr
                              << " device pixels per unit, from x " << firstX;
    }
  }
}

}  // namespace

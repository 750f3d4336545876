#pragma once

// The series of a chart drawn as lists of the painter's calls that draw them,
// taken first and then played, so that the plot of an image can be painted
// in vertical strips on several threads at once: each strip plays every
// series in order, clipped to the strip, and draws only the calls that reach
// into it. A call's pixels do not depend on the clip, so the strips together
// give the pixels one painter gives.

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ChartSeriesData.h"
#include "ChartTimeAxis.h"

class QPainter;
class ThreadTeam;
struct ChartColours;
struct ChartLane;

// Where the plot's columns are: its left edge and width in the painter's
// coordinates, the view it shows and the device pixels per unit.
struct PlotColumns {
  int left = 0, width = 0;
  TimeView view;
  double dpr = 1;
  double X(int64_t ticks) const { return left + PixelOfTicks(view, ticks, width); }
};

// One series' calls, in the order they are made.
struct SeriesPicture {
  enum class Kind : uint8_t { Band, Lines, Piece, Dots };
  struct Call {
    Kind kind;
    double left, right;        // the x range its pixels may reach
    std::size_t first, count;  // of lines, elements or dots
    QRectF band;
    bool gated = false;
  };
  // A piece of the sampled line: a path of these, each a move or a line to.
  struct Element {
    QPointF at;
    bool move;
  };
  QRect clip;  // the lane
  QColor colour;
  std::vector<Call> calls;
  std::vector<QLineF> lines;  // of the envelope, left to right
  std::vector<Element> elements;
  std::vector<QPointF> dots;
};

// The calls that draw one series in its lane: the min-max envelope of its
// columns, or the line through its samples (on to the neighbours outside the
// view) with a dot at each where they lie far apart; gaps marked in a thin
// band along the lane's foot.
SeriesPicture PictureOfSeries(const PlotColumns& plot, const ChartLane& lane,
                              const SeriesDrawing& drawing, const QColor& colour);

// A series to draw: where its samples are read, its lane and its colour.
struct SeriesToDraw {
  SeriesSource source;
  const ChartLane* lane;
  QColor colour;
};

// Each series read over the plot's view in `columns` columns
// (ReadSeriesDrawings; with readings, from and into what the last frame
// kept) and taken as its picture, on the team's threads at once. alongside,
// when given, runs first on the calling thread while the others read (the
// painting that does not wait for the series). An error of any is raised
// once all are done.
std::vector<SeriesPicture> PicturesOfSeries(const PlotColumns& plot,
                                            const std::vector<SeriesToDraw>& series,
                                            int64_t columns, ThreadTeam& team,
                                            SeriesReadings* readings,
                                            const std::function<void()>& alongside = {});

// Plays the pictures in order over the plot, in strips on the team's threads
// where the painter paints an image without a transform or clip of its own;
// else in order with the painter itself.
void PaintSeriesPictures(QPainter& painter, const QRect& plot,
                         const std::vector<SeriesPicture>& pictures, const ChartColours& colours,
                         ThreadTeam& team);

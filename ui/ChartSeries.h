#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "ChartTimeAxis.h"
#include "ChartValueAxis.h"
#include "TrendEnvelope.h"

// One curve of the chart: one data file of a trend, read with its own header.
struct ChartSeries {
  std::shared_ptr<const TrendEnvelope> Trend;
  int32_t TrendNo = 0;  // 0: the trend opened in the window; then those added
  int32_t File = 0;     // its place in Trend->Files()
  QString Name;         // the data file's name
  QString Title;
  QString Units;  // as the sample lines show them
  int Colour = 0;
  bool Shown = true;

  const DataFileEnvelope& Data() const { return *Trend->Files()[static_cast<std::size_t>(File)]; }
  // "NAME.000 Title [units]", the legend's and the readout's name of it.
  QString Label() const;
};

// How a value axis is drawn: from its values, or over a range set by the user.
struct AxisSetting {
  bool Automatic = true;
  double Lo = 0, Hi = 1;
  bool Log = false;
};

// What a chart shows: the series of one or more trends on one time axis and
// the settings of their value axes, one axis for each units text.
class ChartScene {
 public:
  // The series of a trend, appended; returns its trend number. Names are
  // taken from the data files' paths.
  int32_t AddTrend(std::shared_ptr<const TrendEnvelope> trend);
  // Drops trend n's series (the later ones keep their numbers less one).
  void RemoveTrend(int32_t trendNo);
  // Drops every trend and sets every value axis back to automatic.
  void Clear();
  int32_t TrendCount() const { return static_cast<int32_t>(trends_.size()); }
  const TrendEnvelope* TrendAt(int32_t n) const {
    return trends_[static_cast<std::size_t>(n)].get();
  }

  std::vector<ChartSeries>& Series() { return series_; }
  const std::vector<ChartSeries>& Series() const { return series_; }
  // The series of data file `file` of trend n, or null.
  const ChartSeries* Find(int32_t trendNo, int32_t file) const;

  AxisSetting& Axis(const QString& units) { return axes_[units]; }
  AxisSetting AxisOf(const QString& units) const;

  // Everything the series hold, with a little room on either side; without
  // samples an hour from the first data file's start.
  TimeView Whole() const;

 private:
  std::vector<std::shared_ptr<const TrendEnvelope>> trends_;
  std::vector<ChartSeries> series_;
  std::map<QString, AxisSetting> axes_;
  int nextColour_ = 0;
};

// The chart's colours: from a palette (the window's, so a dark theme gives a
// dark chart) or the light ones of an exported image.
struct ChartColours {
  QColor Background, Text, Axis, Grid, Uninitialized, Page, NA, Gated, Selected, Cursor;
  bool Dark = false;
  static ChartColours FromPalette(const QPalette& palette);
  static ChartColours Light();
  // Series colour n, readable on this background.
  QColor SeriesColour(int n) const;
};

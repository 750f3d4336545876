#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ChartPainter.h"
#include "ChartSeries.h"
#include "ChartSeriesData.h"
#include "ChartTimeAxis.h"
#include "ThreadTools.h"
#include "TrendEnvelope.h"

class QMenu;
class QRubberBand;

// The chart of one or more trends in a window. Wheel zooms the time axis
// around the pointer, Ctrl+wheel the value axis under it; a drag pans, a drag
// with Shift or the right button zooms to the band drawn; a double-click or
// Home shows everything; + and - zoom and the arrow keys pan from the keyboard;
// Alt+Left (or Backspace) and Alt+Right go back and forward through the views
// shown. Ctrl+click sets measuring cursor A, Ctrl+Shift+click cursor B (keys
// [ and ] at the pointer, Escape clears them). A click on a legend entry shows
// or hides its series. Hovering reads, for each shown series, the sample
// nearest the pointer's time; clicking a sample of the opened trend reports it.
// A right-click without a drag opens the chart's menu: zoom, the value axis
// under the pointer, the cursors, the trends added, saving the chart.
class TrendError;

class ChartView : public QWidget {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);
  ~ChartView() override;

  // The opened trend (null: none) and its series; trends added stay. The view
  // becomes everything, the readout is cleared.
  void SetTrend(std::shared_ptr<const TrendEnvelope> trend);
  const TrendEnvelope* Trend() const { return main_.get(); }
  // Adds another trend's series on the same time axis; returns its number.
  int32_t AddTrend(std::shared_ptr<const TrendEnvelope> trend);
  // Removes an added trend (n >= 1).
  void RemoveTrend(int32_t trendNo);
  const ChartScene& Scene() const { return scene_; }
  void SetSeriesShown(int series, bool shown);
  void SetAxis(const QString& units, const AxisSetting& setting);

  void SetLocalTime(bool local);
  bool LocalTime() const { return marks_.localTime; }
  // The list's page: samples first..last of data file `file` of the opened trend.
  void SetPage(int32_t file, int64_t first, int64_t last);
  // Marks sample n of data file `file` (n 0: no mark).
  void MarkSample(int32_t file, int64_t n);
  const ChartMarks& Marks() const { return marks_; }
  // A message shown instead of a chart (the opened trend is dropped).
  void SetMessage(const QString& message);
  const QString& Message() const { return message_; }

  TimeView View() const { return view_; }
  // Shows view (kept for Back), or with remember false without history.
  void SetView(TimeView view, bool remember = true);
  void ShowAll();
  void Back();
  void Forward();
  void SetCursor(bool second, std::optional<int64_t> ticks);
  // The time between the cursors and for each shown series the values at
  // them and the statistics of the samples between them; empty without both.
  QString Measurement() const;

  // The chart's menu for a right-click at `at` (the caller shows and deletes it).
  QMenu* ContextMenu(const QPoint& at);
  // Adds the holder's own options at the end of that menu.
  using MenuOptions = std::function<void(QMenu& menu)>;
  void SetMenuOptions(MenuOptions options) { menuOptions_ = std::move(options); }

  // The sample of series n nearest to tick t within radius ticks, if any.
  std::optional<EnvelopeSample> NearestSample(int series, int64_t t, int64_t radius) const;
  // Pans the view, its width kept, so that the tick `ticks` lies in it, when
  // it does not already: the chart follows the list.
  void EnsureVisible(int64_t ticks);
  // The text the last hover showed: one line per shown series with a sample near.
  const QString& HoverText() const { return hoverText_; }
  // Where the last paint put the plot.
  const ChartLayout& Layout() const { return layout_; }
  int64_t TicksAtX(int x) const;

 signals:
  // The user clicked on the chart near this sample of the opened trend.
  void SampleClicked(int32_t file, int64_t sampleNo);
  // The hover readout changed (empty: the pointer is near no sample).
  void HoverChanged(const QString& text);
  // The series, the cursors or their statistics changed.
  void SceneChanged();
  // Asked for from the menu.
  void AddTrendRequested();
  void SaveChartRequested();
  void ExportRangeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class Drag { None, Pan, Band };
  MenuOptions menuOptions_;
  void Hover(const QPoint& at);
  void Rehover();
  void ZoomAround(int64_t anchor, double factor);
  void Remember();
  void ResetWhole();
  std::optional<EnvelopeSample> NearestOfTrend(int x) const;
  // A data file under the chart went away or changed after it was opened:
  // the chart lets its trends go and names the error, once the event that
  // read it is over.
  void LoseTrends(const TrendError& e);

  std::shared_ptr<const TrendEnvelope> main_;
  ChartScene scene_;
  TimeView all_;
  TimeView view_;
  std::vector<TimeView> back_, forward_;
  ChartMarks marks_;
  ChartLayout layout_;
  QImage frame_;                       // the last chart painted
  ThreadTeam team_{AvailableCores()};  // the threads that read and paint its frames
  SeriesReadings readings_;            // what a frame read, for the next
  QString message_;
  QString hoverText_;
  std::optional<QPoint> pointer_;
  Drag drag_ = Drag::None;
  bool moved_ = false;
  QPoint pressAt_;
  TimeView pressView_;
  QRubberBand* band_ = nullptr;
};

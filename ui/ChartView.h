#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "ChartAxes.h"
#include "ChartPainter.h"
#include "TrendEnvelope.h"

class QRubberBand;

// The chart of a trend in a window: wheel zooms the time axis around the
// pointer, a drag pans, a drag with Shift or the right button zooms to the
// band drawn, a double-click or Home shows everything; + and - zoom and the
// arrow keys pan from the keyboard. Hovering shows the nearest sample's list
// line; clicking a sample reports it.
class ChartView : public QWidget {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);
  ~ChartView() override;

  // The trend to show (null: none); the view becomes the whole trend.
  void SetTrend(std::shared_ptr<const TrendEnvelope> trend);
  const TrendEnvelope* Trend() const { return trend_.get(); }

  void SetLocalTime(bool local);
  bool LocalTime() const { return marks_.localTime; }
  // The list's page: samples first..last of data file `file` of the trend.
  void SetPage(int32_t file, int64_t first, int64_t last);
  // Marks sample n of data file `file` (n 0: no mark).
  void MarkSample(int32_t file, int64_t n);
  const ChartMarks& Marks() const { return marks_; }
  // A message shown instead of a chart (the trend is dropped).
  void SetMessage(const QString& message);

  TimeView View() const { return view_; }
  void SetView(TimeView view);
  void ShowAll();
  // The sample nearest to pixel column x of the widget, if any is near.
  std::optional<EnvelopeSample> NearestSample(int x) const;
  // The text the last hover showed.
  const QString& HoverText() const { return hoverText_; }
  // Where the last paint put the plot.
  const ChartLayout& Layout() const { return layout_; }

 signals:
  // The user clicked on the chart near this sample.
  void SampleClicked(int32_t file, int64_t sampleNo);
  // The hover readout changed (empty: the pointer is near no sample).
  void HoverChanged(const QString& text);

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
  void Hover(const QPoint& at, const QPoint& global);
  void ZoomAround(int64_t anchor, double factor);
  int64_t TicksAtX(int x) const;

  std::shared_ptr<const TrendEnvelope> trend_;
  TimeView all_;
  TimeView view_;
  ChartMarks marks_;
  ChartLayout layout_;
  QString message_;
  QString hoverText_;
  Drag drag_ = Drag::None;
  bool moved_ = false;
  QPoint pressAt_;
  TimeView pressView_;
  QRubberBand* band_ = nullptr;
};

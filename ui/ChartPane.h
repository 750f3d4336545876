#pragma once

#include <QDateTime>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ChartView.h"
#include "ProgressWindow.h"
#include "TrendFileOpening.h"

class QComboBox;
class QLabel;

// The viewer's chart pane: a handle along its top edge to drag its height, the
// UTC / local time choice with the hover readout beside it, the measurement
// between the chart's cursors when both are set, and the chart. "Add to
// Chart..." beside the time choice, or a file dropped on the chart with Ctrl
// held, adds another trend's series.
// For a data file it is tied to the sample list: a click on the chart asks for
// the sample's page, the list's page is highlighted and its selected line
// marked.
class ChartPane : public QWidget {
  Q_OBJECT

 public:
  // Summarising or exporting a trend shows its progress on `progress`; the
  // messages of an export go to `messages`.
  ChartPane(ProgressWindow& progress, MessageSink& messages, QWidget* parent = nullptr);

  // Shows the chart of an opened trend. The summary is kept when the
  // same file, unchanged in size and time, is shown again (a page change
  // reopens the file). Failures are shown in the pane, messages of the readers
  // are not repeated: the window's report already showed them.
  void ShowTrend(const OpenedTrend& trend);
  void Clear();
  // Adds the series of another history or data file to the chart, on the same
  // time axis (the list and the report stay with the opened trend). Returns
  // the message of a failure, empty when the file was added.
  QString AddTrendFile(const std::string& path);
  // Asks for a history or data file to add (the chooser below, else the
  // system's dialog); empty when cancelled.
  std::string ChooseTrendToAdd() { return Choose(FileChoice::AddTrend); }
  // Writes the chart as shown to a PNG or SVG file, as --export-chart draws
  // it; returns the message of a failure, empty when it was written.
  QString SaveChart(const std::string& path);
  // Export Range: the samples of the shown series (hidden ones left out,
  // added trends in) between the chart's cursors (or, without both, in the
  // visible range) written as CSV, as the command-line export writes that
  // range, one CSV per trend (ExportChartRange); returns the message of a
  // failure.
  QString ExportRange(const std::string& path, bool tidy);

  // Where the pane asks for a file: to add to the chart, or to save the chart
  // to. Returns the path, empty when cancelled. Replaceable for tests.
  // For Export Range the viewer format is asked for first; an empty answer
  // then asks for the tidy one.
  enum class FileChoice { AddTrend, SaveChart, ExportRangeViewer, ExportRangeTidy };
  using ChooseFileFn = std::function<std::string(FileChoice)>;
  void SetFileChooser(ChooseFileFn choose) { choose_ = std::move(choose); }
  // The message of the last add or save from the pane's own buttons and menu.
  QString LastProblem() const { return problem_; }

  void SetLocalTime(bool local);
  bool LocalTime() const;
  // Whether the summaries of the files charted are kept between runs in the
  // user's cache folder (and taken from there); on at first. Off, each chart
  // is summarised from its files and nothing is written to the cache. The
  // chart's menu turns it on and off; it applies from the next file shown.
  void SetKeepSummaries(bool keep) { keepSummaries_ = keep; }
  bool KeepSummaries() const { return keepSummaries_; }
  // The list's page and selected sample, for a data file.
  void SetPage(int64_t first, int64_t last);
  void MarkSample(int64_t n);

  ChartView& View() { return *view_; }
  QString Readout() const;
  QString MeasurementShown() const;

  // Height of the top handle, in pixels.
  static constexpr int kHandleHeight = 6;
  // The least height in pixels at which the chart still gives each value axis
  // four labels, with up to four axes (two bands) and a one-row legend.
  int LeastHeight() const;

 signals:
  // A sample of the data file was clicked on the chart.
  void SampleClicked(int64_t sampleNo);
  // The handle was dragged by dy pixels (negative: up, the pane grows).
  void HeightDragged(int dy);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  ProgressWindow& progress_;
  MessageSink& messages_;
  void Arrange();
  void ShowReadout();
  std::string Choose(FileChoice choice);
  // The cache folder for the summaries, empty when none are kept.
  std::string SummaryCacheFolder() const;
  void ChooseAndAdd();
  void ChooseAndSave();
  void ChooseAndExport();
  void Report(const QString& problem);
  QComboBox* zone_ = nullptr;
  ChooseFileFn choose_;
  QString problem_;
  QLabel* readout_ = nullptr;
  QString readoutText_;  // the whole readout; the row shows what fits
  QLabel* measure_ = nullptr;
  ChartView* view_ = nullptr;
  std::string path_;
  qint64 size_ = -1;
  QDateTime modified_;
  bool dragging_ = false;
  int dragY_ = 0;
  bool keepSummaries_ = true;
};

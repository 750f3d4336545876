/*
 * Surrounds the chart view with a drag handle, a clock selector, a one-row readout and a
 * measurement text, and runs loading, image saving and range export for it. The view's signals
 * arrive in handlers set up in the constructor. The methods that add, save or export return a
 * failure as text, which Report stores and may show in a message box. Where choose_ is set, it
 * supplies the file paths in place of the dialogs. Arrange places the children by hand and has to
 * run again when the pane's size or the measurement changes.
 */
#include "ChartPane.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "ChartExport.h"
#include "ChartPainter.h"
#include "ChartRangeExport.h"
#include "CommonDialog.h"
#include "EnvelopeCache.h"
#include "FileDrop.h"
#include "MessageSink.h"
#include "ProgressWindow.h"
#include "StringTools.h"
#include "TrendError.h"

namespace {

constexpr int kRowHeight = 24;

}  // namespace

ChartPane::ChartPane(ProgressWindow& progress, MessageSink& messages, QWidget* parent)
    : QWidget(parent), progress_(progress), messages_(messages) {
  setObjectName(QStringLiteral("chartPane"));
  zone_ = new QComboBox(this);
  zone_->setObjectName(QStringLiteral("cboChartTime"));
  zone_->addItem(QStringLiteral("UTC"));
  zone_->addItem(QStringLiteral("Local time"));
  zone_->setToolTip(QStringLiteral("Clock of the chart's time axis and readout"));
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("lblChartReadout"));
  readout_->setTextFormat(Qt::PlainText);
  measure_ = new QLabel(this);
  measure_->setObjectName(QStringLiteral("lblChartMeasure"));
  measure_->setTextFormat(Qt::PlainText);
  measure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  measure_->hide();
  view_ = new ChartView(this);
  // A new measurement can change the room its label needs, and so the chart's place. Visibility is
  // set before Arrange, which tests it to decide whether the label gets a row.
  connect(view_, &ChartView::SceneChanged, this, [this] {
    const QString text = view_->Measurement();
    measure_->setText(text);
    measure_->setVisible(!text.isEmpty());
    Arrange();
  });
  connect(view_, &ChartView::AddTrendRequested, this, &ChartPane::ChooseAndAdd);
  connect(view_, &ChartView::SaveChartRequested, this, &ChartPane::ChooseAndSave);
  connect(view_, &ChartView::ExportRangeRequested, this, &ChartPane::ChooseAndExport);
  setAcceptDrops(true);
  // Connected after the items are in: adding the first one changes the index from -1 to 0 and
  // would otherwise already call SetLocalTime.
  connect(zone_, &QComboBox::currentIndexChanged, this,
          [this](int index) { view_->SetLocalTime(index == 1); });
  // A click is passed on just for file 0 of an opened trend that is not a history; other clicks
  // stop here.
  connect(view_, &ChartView::SampleClicked, this, [this](int32_t file, int64_t n) {
    if (view_->Trend() && !view_->Trend()->IsHistory() && file == 0) emit SampleClicked(n);
  });
  connect(view_, &ChartView::HoverChanged, this, [this](const QString& text) {
    // The label is a single row, so tabs and line breaks become runs of spaces; Readout() returns
    // this flattened text too.
    readoutText_ = QString(text)
                       .replace(QLatin1Char('\t'), QLatin1String("   "))
                       .replace(QLatin1Char('\n'), QLatin1String("     "));
    ShowReadout();
  });
  view_->SetMenuOptions([this](QMenu& menu) {
    QAction* keep = menu.addAction(QStringLiteral("&Keep Summaries Between Runs"));
    keep->setCheckable(true);
    keep->setChecked(keepSummaries_);
    keep->setToolTip(
        QStringLiteral("Keeps each charted file's summary in the cache folder, so "
                       "that an unchanged file is charted without reading it again"));
    // Takes effect at the next load, when SummaryCacheFolder is asked again. Connecting after
    // setChecked keeps the initial state from firing toggled.
    connect(keep, &QAction::toggled, this, [this](bool on) { keepSummaries_ = on; });
  });
  // Delivers mouse moves without a pressed button, which the cursor change over the handle needs.
  setMouseTracking(true);
}

std::string ChartPane::SummaryCacheFolder() const {
  return keepSummaries_ ? DefaultEnvelopeCacheFolder() : std::string();
}

void ChartPane::ShowTrend(const OpenedTrend& opened) {
  const std::string& path = opened.path;
  const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(path)));
  // An unchanged file, judged by path, size and modification time, keeps its chart instead of
  // being read again.
  if (view_->Trend() && path == path_ && info.size() == size_ && info.lastModified() == modified_) {
    return;
  }
  // Forgotten before loading and set again after SetTrend, so that a cancelled or failed load is
  // tried again the next time the same trend is shown.
  path_.clear();
  try {
    // The readers' messages about the files were shown when the trend was opened.
    QuietMessages quiet;
    std::shared_ptr<TrendEnvelope> trend = TrendEnvelope::Open(
        opened, progress_, quiet, std::chrono::milliseconds{300}, SummaryCacheFolder());
    if (!trend) {
      view_->SetMessage(QStringLiteral("Chart cancelled"));
      return;
    }
    view_->SetTrend(std::move(trend));
    path_ = path;
    size_ = info.size();
    modified_ = info.lastModified();
  } catch (const TrendError& e) {
    view_->SetMessage(QStringLiteral("No chart: Error #%1 %2")
                          .arg(e.Number())
                          .arg(QString::fromLatin1(e.Description().c_str())));
  } catch (const std::bad_alloc&) {
    view_->SetMessage(QStringLiteral("No chart: out of memory"));
  }
}

// Returns an empty text on success, otherwise the reason; cancelling counts as a reason. path_
// stays that of the opened trend, so ShowTrend's comparison is not affected.
QString ChartPane::AddTrendFile(const std::string& path) {
  const QString name = QFile::decodeName(QByteArray::fromStdString(path));
  try {
    // Only a failure is told, in the readout, as for the chart of the open trend.
    QuietMessages quiet;
    std::shared_ptr<TrendEnvelope> trend =
        TrendEnvelope::Open(LoadTrendFile(path, quiet), progress_, quiet,
                            std::chrono::milliseconds{300}, SummaryCacheFolder());
    if (!trend) return QStringLiteral("Adding %1 to the chart was cancelled").arg(name);
    view_->AddTrend(std::move(trend));
    return {};
  } catch (const TrendError& e) {
    return QStringLiteral("%1: %2").arg(QString::fromStdString(e.Message()), name);
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory adding %1 to the chart").arg(name);
  }
}

QString ChartPane::SaveChart(const std::string& path) {
  const QString name = QFile::decodeName(QByteArray::fromStdString(path));
  try {
    if (!SaveChartImage(view_->Scene(), view_->View(), view_->size(), view_->LocalTime(), path))
      return QStringLiteral("The chart could not be drawn into %1").arg(name);
    return {};
  } catch (const ChartOutputRefused& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (const TrendError& e) {
    return QString::fromStdString(e.Message());
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory drawing the chart into %1").arg(name);
  }
}

QString ChartPane::ExportRange(const std::string& path, bool tidy) {
  const ChartScene& scene = view_->Scene();
  if (scene.TrendCount() == 0) return QStringLiteral("No trend to export");
  const ChartMarks& marks = view_->Marks();
  // It takes both cursors to define a range; with one or none, the visible range is exported.
  const TickRange range = marks.cursorA && marks.cursorB
                              ? ClosedTickRange(*marks.cursorA, *marks.cursorB)
                              : ClosedTickRange(view_->View().T0, view_->View().T1);
  // The shown series, by trend in the chart's order.
  std::vector<RangeExportPart> parts;
  for (int32_t n = 0; n < scene.TrendCount(); ++n) {
    const TrendEnvelope& trend = *scene.TrendAt(n);
    RangeExportPart part{trend.Path(), {}};
    for (const ChartSeries& series : scene.Series()) {
      if (series.TrendNo == n && series.Shown) {
        // series.File is a position within the trend, while the export takes the entry of
        // FileIndexes found there: with indexes 2 and 5, position 1 becomes 5.
        part.files.push_back(
            static_cast<int16_t>(trend.FileIndexes()[static_cast<std::size_t>(series.File)]));
      }
    }
    if (!part.files.empty()) parts.push_back(std::move(part));
  }
  return ExportChartRange(parts, path, tidy ? RangeCsvFormat::Tidy : RangeCsvFormat::Viewer, range,
                          progress_, messages_);
}

void ChartPane::ChooseAndExport() {
  std::string path;
  bool tidy = false;
  // An empty answer for the viewer format leads to a second question for the tidy one, and the
  // question that gets a path fixes the format.
  if (choose_) {
    path = choose_(FileChoice::ExportRangeViewer);
    if (path.empty()) {
      path = choose_(FileChoice::ExportRangeTidy);
      tidy = true;
    }
  } else {
    const bool history = view_->Trend() && view_->Trend()->IsHistory();
    const QString viewer = QStringLiteral("CSV, viewer format (*.csv)");
    const QString typed = QStringLiteral("CSV, tidy format (*.csv)");
    // getSaveFileName takes this as the preselected filter and writes back the one the user
    // picked, from which tidy is derived. The viewer format is offered just when the opened trend
    // is a history.
    QString filter = history ? viewer : typed;
    const QString file = QFileDialog::getSaveFileName(
        this,
        view_->Marks().cursorA && view_->Marks().cursorB
            ? QStringLiteral("Export Range Between the Cursors")
            : QStringLiteral("Export the Visible Range"),
        QString(), history ? viewer + QStringLiteral(";;") + typed : typed, &filter,
        QFileDialog::DontUseNativeDialog);
    path = QFile::encodeName(file).toStdString();
    tidy = filter == typed;
  }
  if (!path.empty()) Report(ExportRange(path, tidy));
}

// Empty when the user cancels. Without choose_, a choice other than AddTrend ends in the save
// dialog for images, so the range export asks in ChooseAndExport instead.
std::string ChartPane::Choose(FileChoice choice) {
  if (choose_) return choose_(choice);
  if (choice == FileChoice::AddTrend) {
    bool readOnly = false;
    return ShowOpenDialog(std::string("Add to Chart"), path_,
                          "Trend Files (*.HST;*.0*)|*.HST;*.0*|All Files (*.*)|*.*|",
                          kOfnFileMustExist | kOfnPathMustExist | kOfnHideReadOnly, readOnly);
  }
  const QString file =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart As"), QString(),
                                   QStringLiteral("PNG image (*.png);;SVG image (*.svg)"), nullptr,
                                   QFileDialog::DontUseNativeDialog);
  return QFile::encodeName(file).toStdString();
}

// problem_ keeps the latest outcome, so an empty text clears an earlier failure. The box waits for
// the user, and is left out while the pane is hidden or choose_ stands in for the dialogs.
void ChartPane::Report(const QString& problem) {
  problem_ = problem;
  if (!problem.isEmpty() && isVisible() && !choose_)
    QMessageBox::warning(this, QStringLiteral("Chart"), problem);
}

void ChartPane::ChooseAndAdd() {
  const std::string path = Choose(FileChoice::AddTrend);
  if (!path.empty()) Report(AddTrendFile(path));
}

void ChartPane::ChooseAndSave() {
  const std::string path = Choose(FileChoice::SaveChart);
  if (!path.empty()) Report(SaveChart(path));
}

QString ChartPane::MeasurementShown() const {
  return measure_->isVisible() ? measure_->text() : QString();
}

void ChartPane::dragEnterEvent(QDragEnterEvent* event) {
  // Only with Ctrl: a plain drop is the window's, which opens the file.
  if ((event->modifiers() & Qt::ControlModifier) && event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void ChartPane::dropEvent(QDropEvent* event) {
  // Asked again, as Ctrl can be released between entering the pane and dropping.
  if (!(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  for (const std::string& path : DroppedLocalPaths(*event->mimeData())) {
    const QString failure = AddTrendFile(path);
    // Successes are not reported here, as that would clear the failure of an earlier file in the
    // same drop.
    if (!failure.isEmpty()) Report(failure);
  }
}

void ChartPane::Clear() {
  // Forgetting the path makes ShowTrend load the same trend afresh afterwards.
  path_.clear();
  view_->SetMessage(QString());
}

// Goes through the combo box, whose index signal passes the change to the view, so the box and the
// chart stay in step.
void ChartPane::SetLocalTime(bool local) { zone_->setCurrentIndex(local ? 1 : 0); }
bool ChartPane::LocalTime() const { return zone_->currentIndex() == 1; }

void ChartPane::SetPage(int64_t first, int64_t last) { view_->SetPage(0, first, last); }
void ChartPane::MarkSample(int64_t n) { view_->MarkSample(0, n); }

QString ChartPane::Readout() const { return readoutText_; }

// The readout row holds one line per shown series; what does not fit its width
// ends in an ellipsis, and the whole line is its tooltip.
void ChartPane::ShowReadout() {
  // Shortened from the stored text, not from the label's, so a wider pane brings back what was
  // cut.
  const QString shown =
      readout_->fontMetrics().elidedText(readoutText_, Qt::ElideRight, readout_->width());
  readout_->setText(shown);
  readout_->setToolTip(shown == readoutText_ ? QString() : readoutText_);
}

int ChartPane::LeastHeight() const {
  // Two bands hold up to four axes, as two can share one. The measurement label's height is not
  // part of the sum.
  constexpr int kLeastBands = 2;
  return kHandleHeight + kRowHeight + 2 +
         LeastChartHeight(QFontMetrics(view_->font()), kLeastBands);
}

void ChartPane::resizeEvent(QResizeEvent*) { Arrange(); }

void ChartPane::Arrange() {
  const int top = kHandleHeight;
  const int comboWidth = zone_->sizeHint().width();
  zone_->setGeometry(width() - comboWidth, top, comboWidth, kRowHeight);
  readout_->setGeometry(0, top, std::max(0, width() - comboWidth - 8), kRowHeight);
  // Runs after the label has its new width, which decides where the text is cut.
  ShowReadout();
  int chartTop = top + kRowHeight + 2;
  if (measure_->isVisible()) {
    const int h = measure_->sizeHint().height();
    measure_->setGeometry(4, chartTop, std::max(0, width() - 8), h);
    chartTop += h + 2;
  }
  view_->setGeometry(0, chartTop, width(), std::max(0, height() - chartTop));
}

void ChartPane::paintEvent(QPaintEvent*) {
  // The handle: a raised strip across the pane's top with a grip of dots in
  // its middle, each lit above and shaded below, as a splitter's grip is.
  QPainter painter(this);
  const QRect handle(0, 0, width(), kHandleHeight);
  painter.fillRect(handle, palette().button());
  constexpr int kGripDots = 9, kGripStep = 4;
  // Nine dots 4 apart span 32 pixels from first to last, so the row begins 16 left of the middle.
  const int left = handle.center().x() - (kGripDots - 1) * kGripStep / 2;
  const int y = handle.center().y() - 1;
  for (int i = 0; i < kGripDots; ++i) {
    const int x = left + i * kGripStep;
    painter.fillRect(x, y, 2, 2, palette().dark());
    painter.fillRect(x, y, 1, 1, palette().light());
  }
}

void ChartPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kHandleHeight) {
    dragging_ = true;
    // Global coordinates, since the pane itself can move during the drag, which would shift
    // positions measured from its own top.
    dragY_ = qRound(event->globalPosition().y());
  }
}

void ChartPane::mouseMoveEvent(QMouseEvent* event) {
  setCursor(event->position().y() < kHandleHeight || dragging_ ? Qt::SplitVCursor
                                                               : Qt::ArrowCursor);
  if (!dragging_) return;
  const int y = qRound(event->globalPosition().y());
  // Sends the step since the last event, not the total: from 500 to 497 gives -3, upwards. dragY_
  // then moves along, so no distance is sent twice.
  if (y != dragY_) emit HeightDragged(y - dragY_);
  dragY_ = y;
}

void ChartPane::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

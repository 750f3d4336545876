// Opening a trend file and paging through its samples. What is open lives in
// the session: the page keys and controls, a click on the chart, Go to time and
// the check boxes act on it, and the file box's text matters only when the user
// opens a file. An open or a page that fails leaves the window as it was.

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "BinaryFile.h"
#include "ChartPane.h"
#include "CommonDialog.h"
#include "FileTools.h"
#include "ListSamples.h"
#include "MessageSink.h"
#include "PageLabel.h"
#include "ProgressWindow.h"
#include "ReaderCommands.h"
#include "TrendDataFiles.h"
#include "frmReader.h"

void frmReader::OnOpen() {
  if (busy_) return;
  std::string chosen;
  if (openDialog_) {
    chosen = openDialog_(BoxPath(), kOpenFilter, kOpenFlags);
  } else {
    bool readOnly = false;
    chosen = ShowOpenDialog(std::nullopt, BoxPath(), kOpenFilter, kOpenFlags, readOnly);
  }
  if (chosen.empty()) return;
  OpenPath(chosen);
}

void frmReader::OpenPath(const std::string& path) {
  if (busy_) return;
  fileBoxPath_.Set(*fileBox_, path);
  Load(path, 1);
}

bool frmReader::Load(const std::string& path, int32_t pageStart) {
  if (busy_) return false;
  BusyScope busy(*this, true);
  const bool dataFile = !IsHistoryFileName(path);
  const bool listing = dataFile && showDataBox_->isChecked();
  // The page on show, given back when this one fails.
  const int64_t selected = session_.SelectedSample();
  SampleListModel::Lines shown = sampleList_->TakeLines();
  QCoreApplication::processEvents();
  std::optional<OpenedTrend> trend;
  std::optional<ListResult> listed;
  int32_t start = pageStart;
  try {
    if (!FileExists(path)) {
      sampleList_->RestoreLines(std::move(shown), selected);
      MsgBox(messages_, MissingFileMessage(path), MsgButtons::Ok, MsgIcon::Error);
      OpenFailed(path);
      return false;
    }
    BinaryFile file(path);
    trend = OpenTrendFile(path, file, messages_);
    if (listing) {
      listed = ListSamples(trend->data, *sampleList_, start, file, hideInvalidBox_->isChecked(),
                           progress_, messages_);
      progress_.Hide();
    }
  } catch (...) {
    sampleList_->RestoreLines(std::move(shown), selected);
    ReportFailure(messages_, progress_, path);
    OpenFailed(path);
    return false;
  }

  const std::string& report = trend->report;
  reportPane_->setPlainText(
      QString::fromLatin1(report.data(), static_cast<qsizetype>(report.size())));
  session_.Opened(std::move(*trend), start);
  session_.SetSampleCount(listed ? listed->Value : 0);
  setWindowTitle(WindowTitleFor(path));
  recent_.Add(path);
  saveButton_->setVisible(!dataFile);
  saveAsButton_->setVisible(!dataFile);
  SetBrowseVisibility(session_.SampleCount());
  ShowPageLabel(listed);
  ShowChart();
  return true;
}

void frmReader::OpenFailed(const std::string& path) {
  recent_.Remove(path);
  if (session_.IsOpen()) fileBoxPath_.Set(*fileBox_, session_.Path());
}

bool frmReader::ShowPage(int32_t pageStart) {
  if (busy_ || session_.DataFile().empty()) return false;
  return Load(session_.DataFile(), pageStart);
}

void frmReader::GoToSample(int64_t n) {
  if (busy_ || n < 1) return;
  if (ShowPage(ViewerSession::PageHolding(n))) sampleList_->SelectSample(n);
}

void frmReader::ListAgain() {
  if (busy_ || session_.DataFile().empty()) return;
  if (!showDataBox_->isChecked()) {
    sampleList_->Clear();
    session_.SetSampleCount(0);
    SetBrowseVisibility(0);
    return;
  }
  // The selected sample stays selected; when it is hidden now, the next one
  // shown is, else the last one before it.
  const int64_t selected = session_.SelectedSample();
  if (!Load(session_.DataFile(), session_.PageStart()) || selected < 1) return;
  if (!sampleList_->SelectSample(selected)) sampleList_->SelectSample(-1);
}

void frmReader::SetBrowseVisibility(int32_t count) {
  if (count == 0) {
    pageControls_->hide();
    pageLabel_->hide();
    return;
  }
  pageControls_->show();
  for (QWidget* label : {firstPage_, previousPage_, nextPage_, lastPage_}) label->show();
  if (int64_t{count} < int64_t{session_.PageStart()} + kPageSize) {
    nextPage_->hide();
    lastPage_->hide();
  }
  if (session_.PageStart() == 1) {
    firstPage_->hide();
    previousPage_->hide();
  }
}

void frmReader::ShowPageLabel(const std::optional<ListResult>& listing) {
  // A cancelled listing holds only part of its page: no label claims more.
  if (!listing || listing->Ending != ListEnding::Completed) {
    pageLabel_->hide();
    return;
  }
  pageLabel_->setText(PageLabelText(session_.PageStart(), listing->Value));
  pageLabel_->setVisible(!pageLabel_->text().isEmpty());
  // The list keeps room for the label's whole text (and the window grows to
  // allow it when it is at its least size).
  LayOut();
}

void frmReader::OnShowData() { hideInvalidBox_->setEnabled(showDataBox_->isChecked()); }

void frmReader::OnChart() {
  chartPane_->setVisible(chartBox_->isChecked());
  if (!chartBox_->isChecked()) chartPane_->Clear();
  LayOut();
  // Checked in a window that is up: the chart of the open trend (the settings
  // check the box before the window shows, when nothing is open).
  if (chartBox_->isChecked() && isVisible()) ShowChart();
}

void frmReader::ShowChart() {
  if (!chartBox_->isChecked() || !session_.IsOpen()) return;
  chartPane_->ShowTrend(session_.Trend());
  chartPane_->MarkSample(session_.SelectedSample());
  const int32_t count = session_.SampleCount();
  if (count <= 0) return;
  const int64_t first = session_.PageStart();
  chartPane_->SetPage(first, std::min<int64_t>(count, first + kPageSize - 1));
  // A page away from the chart's view brings its start into it, the zoom kept.
  ChartView& view = chartPane_->View();
  const std::optional<std::pair<int64_t, int64_t>> page = view.Marks().page;
  if (page && (page->second < view.View().T0 || page->first > view.View().T1)) {
    view.EnsureVisible(page->first);
  }
}

void frmReader::SampleSelected(int64_t sampleNo) {
  session_.SetSelectedSample(sampleNo);
  chartPane_->MarkSample(sampleNo);
  // The chart follows the list: a sample out of its view comes into it.
  const std::optional<EnvelopeSample>& mark = chartPane_->View().Marks().selected;
  if (sampleNo > 0 && mark) chartPane_->View().EnsureVisible(mark->Ticks);
}

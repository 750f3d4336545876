// The main window on the desktop: opening by path (argument, drop, recent
// files), the title, the check boxes acting at once, the page label and the
// place of the window remembered between runs.

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSettings>

#include "FileDrop.h"
#include "FileNames.h"
#include "FileTools.h"
#include "PageLabel.h"
#include "WindowGeometry.h"
#include "frmReader.h"

void frmReader::OpenPath(const std::string& path) {
  if (busy_) return;
  fileBoxPath_.Set(*txtfile, path);
  PageStart = 1;
  OpenFile();
}

void frmReader::ShownFile(const std::string& path, bool reportShown, bool dataFile) {
  setWindowTitle(WindowTitleFor(reportShown ? path : std::string()));
  openDataFile_ = reportShown && dataFile ? path : std::string();
  if (reportShown) recent_.Add(path);
}

void frmReader::ShowListing(const std::optional<ListResult>& listing) {
  // A cancelled listing holds only part of its page: no label claims more.
  if (!listing || listing->Ending != ListEnding::Completed) {
    lblPage->hide();
    return;
  }
  lblPage->setText(PageLabelText(PageStart, listing->Value));
  lblPage->setVisible(!lblPage->text().isEmpty());
  // The list keeps room for the label's whole text (and the window grows to
  // allow it when it is at its least size).
  Form_Resize();
}

void frmReader::ListAgain() {
  if (busy_ || openDataFile_.empty()) return;
  if (!chkShowData->isChecked()) {
    sampleList_->Clear();
    SetBrowseVisibility(0);
    return;
  }
  // The selected sample stays selected; when it is hidden now, the next one
  // shown is, else the last one before it.
  const int64_t selected = sampleList_->CurrentSample();
  OpenFileAt(openDataFile_);
  if (selected > 0 && !sampleList_->SelectSample(selected)) sampleList_->SelectSample(-1);
}

void frmReader::dragEnterEvent(QDragEnterEvent* event) {
  if (!busy_ && event->mimeData() && !DroppedLocalPaths(*event->mimeData()).empty()) {
    event->acceptProposedAction();
  }
}

void frmReader::dropEvent(QDropEvent* event) {
  if (busy_ || !event->mimeData()) return;
  const std::optional<std::string> file = FirstRegularFile(DroppedLocalPaths(*event->mimeData()));
  if (!file) return;  // only folders (or nothing that exists) were dropped
  event->acceptProposedAction();
  OpenPath(*file);
}

void frmReader::ShowRecentMenu() {
  recent_.FillMenu(*recentMenu_, [this](const std::string& path) {
    // A file gone since: the usual message, and it leaves the list.
    if (!FileExists(path)) recent_.Remove(path);
    OpenPath(path);
  });
  recentMenu_->popup(txtfile->mapToGlobal(QPoint(0, txtfile->height())));
}

void frmReader::LoadDesktopSettings(QSettings& settings) {
  recent_.Load(settings);
  const std::optional<WindowPlacement> placement = WindowPlacement::Load(settings);
  if (!placement) return;
  chkShowData->setChecked(placement->showData);
  if (placement->splitRatio > 0) SplitRatio = placement->splitRatio;
  // The layout keeps its own least size when it is laid out.
  const QRect geometry = ClampToScreens(placement->geometry, AvailableScreenAreas(), minimumSize());
  resize(geometry.size());
  move(geometry.topLeft());
  if (placement->maximized) setWindowState(windowState() | Qt::WindowMaximized);
  placementRestored_ = true;
}

void frmReader::SaveDesktopSettings(QSettings& settings) const {
  recent_.Save(settings);
  WindowPlacement placement;
  placement.maximized = isMaximized();
  placement.geometry = placement.maximized ? normalGeometry() : QRect(pos(), size());
  placement.splitRatio = SplitRatio;
  placement.showData = chkShowData->isChecked();
  placement.Save(settings);
}

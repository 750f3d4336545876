// The main window on the desktop: a dropped file, the recent files and the
// place of the window remembered between runs.

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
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
    // A file gone since or no longer readable gets its message and leaves the
    // list, as every file that fails to open does.
    OpenPath(path);
  });
  recentMenu_->popup(fileBox_->mapToGlobal(QPoint(0, fileBox_->height())));
}

void frmReader::LoadDesktopSettings(QSettings& settings) {
  recent_.Load(settings);
  lastFolder_ =
      QFile::encodeName(settings.value(QStringLiteral("LastFolder")).toString()).toStdString();
  const std::optional<WindowPlacement> placement = WindowPlacement::Load(settings);
  if (!placement) return;
  showDataBox_->setChecked(placement->showData);
  if (placement->splitRatio > 0) SplitRatio = placement->splitRatio;
  // The layout keeps its own least size when it is laid out.
  const QRect geometry = ClampToScreens(placement->geometry, AvailableScreenAreas(), minimumSize());
  resize(geometry.size());
  move(geometry.topLeft());
  if (placement->maximized) setWindowState(windowState() | Qt::WindowMaximized);
  placementRestored_ = true;
}

void frmReader::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (isVisible() && windowState() == Qt::WindowNoState) {
    normalFrameOffset_ = pos() - geometry().topLeft();
  }
}

void frmReader::SaveDesktopSettings(QSettings& settings) const {
  recent_.Save(settings);
  if (!lastFolder_.empty()) {
    settings.setValue(QStringLiteral("LastFolder"),
                      QFile::decodeName(QByteArray::fromStdString(lastFolder_)));
  }
  WindowPlacement placement;
  placement.maximized = isMaximized();
  placement.geometry = QRect(pos(), size());
  if (placement.maximized) {
    // The place it goes back to: its inner rectangle when not maximized,
    // moved by the frame it has then, as the stored place is the frame's. A
    // window maximized since it was made was placed by its frame already.
    placement.geometry = normalGeometry();
    if (normalFrameOffset_) placement.geometry.translate(*normalFrameOffset_);
  }
  placement.splitRatio = SplitRatio;
  placement.showData = showDataBox_->isChecked();
  placement.Save(settings);
}

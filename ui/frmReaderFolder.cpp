// Open Folder: the catalogue window of a folder's trends, wired to the
// viewer's Open and to its chart; and Add to Chart beside the Chart box.

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>

#include "ChartPane.h"
#include "MessageSink.h"
#include "frmFolder.h"
#include "frmReader.h"

namespace {

std::string ChooseFolder(QWidget* parent, const std::string& initial) {
  const QString folder = QFileDialog::getExistingDirectory(
      parent, QStringLiteral("Open Folder"), QFile::decodeName(QByteArray::fromStdString(initial)));
  return QFile::encodeName(folder).toStdString();
}

}  // namespace

void frmReader::OpenFolder() {
  if (busy_) return;
  const std::string folder =
      folderDialog_ ? folderDialog_(lastFolder_) : ChooseFolder(this, lastFolder_);
  if (folder.empty()) return;
  lastFolder_ = folder;
  if (!folderWindow_) {
    folderWindow_ = new frmFolder(this);
    connect(folderWindow_, &frmFolder::OpenRequested, this, [this](const std::string& path) {
      if (!busy_) OpenPath(path);
    });
    connect(folderWindow_, &frmFolder::AddToChartRequested, this,
            [this](const std::vector<std::string>& paths) { AddToChart(paths); });
  }
  folderWindow_->ShowFolder(folder);
  folderWindow_->show();
  folderWindow_->raise();
  folderWindow_->activateWindow();
}

void frmReader::OnAddToChart() {
  if (busy_) return;
  const std::string path = chartPane_->ChooseTrendToAdd();
  if (!path.empty()) AddToChart({path});
}

void frmReader::AddToChart(const std::vector<std::string>& paths) {
  if (busy_) return;
  // The chart is shown first (with the open trend, when one is open).
  if (!chartBox_->isChecked()) chartBox_->setChecked(true);
  QString problems;
  for (const std::string& path : paths) {
    const QString problem = chartPane_->AddTrendFile(path);
    if (!problem.isEmpty()) problems += (problems.isEmpty() ? "" : "\n") + problem;
  }
  if (!problems.isEmpty()) MsgBox(messages_, problems.toStdString());
}

#include "CommonDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <vector>

namespace {

// The items of a filter text: descriptions and pattern lists by turns.
std::vector<std::string> FilterItems(const std::string& filter) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < filter.size()) {
    const size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      items.push_back(filter.substr(start));
      break;
    }
    items.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  return items;
}

// File paths are handed to the file system as they are, in its own encoding.
QString PathToQt(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The dialog starts in the folder of initialFile with its name filled in, or in
// initialFile itself when that is a folder.
void StartAt(QFileDialog& dialog, const std::string& initialFile) {
  if (initialFile.empty()) return;
  const QFileInfo info(PathToQt(initialFile));
  if (info.isDir()) {
    dialog.setDirectory(info.absoluteFilePath());
  } else {
    if (QFileInfo(info.absolutePath()).isDir()) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
}

// Runs the dialog: the chosen path without leading or trailing blanks, or empty
// text when the user cancels.
std::string Chosen(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return TrimBlanks(PathFromQt(chosen.first()));
}

// The file-open dialog; with "the folder must exist" it refuses a name typed
// into a folder that is not there.
class OpenFileDialog : public QFileDialog {
 public:
  OpenFileDialog(bool pathMustExist) : pathMustExist_(pathMustExist) {}

  void accept() override {
    const QStringList files = selectedFiles();
    if (pathMustExist_ && !files.isEmpty()) {
      const QFileInfo chosen(files.first());
      if (!QFileInfo(chosen.absolutePath()).isDir()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("The folder does not exist:\n%1").arg(chosen.absolutePath()));
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  bool pathMustExist_;
};

}  // namespace

std::string FilterList(const std::string& filter) {
  std::string list = filter;
  if (list.empty() || list.back() != '|') list += "||";
  list += '|';
  for (char& c : list)
    if (c == '|') c = '\0';
  return list;
}

QStringList NameFilters(const std::string& filter) {
  const std::vector<std::string> items = FilterItems(filter);
  QStringList filters;
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern :
         QString::fromLatin1(items[i + 1]).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString trimmed = pattern.trimmed();
      if (!trimmed.isEmpty()) patterns << trimmed;
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    filters << QString::fromLatin1(items[i]) + QStringLiteral(" (") +
                   patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

std::string ShowOpenDialog(const std::optional<std::string>& dialogTitle,
                           const std::string& initialFile, const std::string& filter, int32_t flags,
                           bool& readOnly) {
  readOnly = (flags & kOfnReadOnly) != 0;

  OpenFileDialog dialog((flags & kOfnPathMustExist) != 0);
  // Qt's own dialog on every platform: the same look and matching everywhere,
  // and it runs without a display in the tests.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Trend files come from systems whose file names ignore case: "*.HST" must
  // also find "x.hst".
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  // The combo box shows each description as given; the patterns stay inside.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode((flags & kOfnFileMustExist) ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
  if (dialogTitle) dialog.setWindowTitle(QString::fromLatin1(*dialogTitle));

  const QStringList filters = NameFilters(filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
  }

  StartAt(dialog, initialFile);
  return Chosen(dialog);
}

std::string ShowSaveCsvDialog(const std::string& initialFile) {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The window asks before it overwrites, with the same question as Save.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setWindowTitle(QStringLiteral("Save As"));
  dialog.setNameFilters({QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*)")});
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  StartAt(dialog, initialFile);
  return Chosen(dialog);
}

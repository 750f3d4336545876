// The viewer: `korvane [FILE]` shows the main window (where it was left, else
// centred on the screen) and opens FILE in it as the Open dialog would;
// `--help` and `--version` print and exit. Closing the window ends the program.

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <string>
#include <vector>

#include "ChartExport.h"
#include "FileTools.h"
#include "LayoutUnits.h"
#include "MessageSink.h"
#include "ProgressWindow.h"
#include "QtMessageBoxes.h"
#include "QtNotes.h"
#include "ViewerArguments.h"
#include "frmReader.h"
#include "frmStatusBar.h"

namespace {

std::vector<std::string> Words(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard descriptor would otherwise be
  // taken by a file the viewer opens, the CSV of a Save among them.
  EnsureStandardDescriptors();
  DropRuntimeFolderNote();
  // A chart export draws offscreen and never opens a window.
  if (IsChartExportCall(argc, argv)) return ChartExportMain(argc, argv);
  // The words are judged before the window system is reached, so --help,
  // --version and a wrong word answer without a display.
  const ViewerArguments arguments = ParseViewerArguments(Words(argc, argv));
  if (arguments.action != ViewerArguments::Action::Run) return ReportViewerArguments(arguments);
  QApplication app(argc, argv);  // takes its own options (-platform, -style, ...) out of argv
  QApplication::setApplicationName(QStringLiteral("Korvane"));
  QApplication::setOrganizationName(QStringLiteral("Korvane"));
  QApplication::setDesktopFileName(QStringLiteral("org.korvane.Korvane"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvane.png")));

  QtMessageBoxes messageBoxes;

  int exitCode = 0;
  {
    frmReader window(messageBoxes, frmStatusBar::Instance());
    window.setWindowIcon(QApplication::windowIcon());
    if (!window.PlacementRestored()) CentreOnScreen(window);
    window.show();
    // The file opens once the window is up, as if chosen in the Open dialog.
    if (!arguments.file.empty()) {
      QTimer::singleShot(0, &window, [&window, &arguments] { window.OpenPath(arguments.file); });
    }
    exitCode = QApplication::exec();
  }

  return exitCode;
}

// The viewer: shows the main window centred on the screen; closing it ends the
// program.

#include <QApplication>
#include <QIcon>

#include "FileTools.h"
#include "LayoutUnits.h"
#include "MessageBoxes.h"
#include "ProgressWindow.h"
#include "QtMessageBoxes.h"
#include "frmReader.h"
#include "frmStatusBar.h"

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard descriptor would otherwise be
  // taken by a file the viewer opens, the CSV of a Save among them.
  EnsureStandardDescriptors();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvane"));
  QApplication::setOrganizationName(QStringLiteral("Korvane"));
  QApplication::setDesktopFileName(QStringLiteral("org.korvane.Korvane"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvane.png")));

  QtMessageBoxes messageBoxes;
  SetMessageBoxes(&messageBoxes);
  SetStatusBar(&frmStatusBar::Instance());

  int exitCode = 0;
  {
    frmReader window;
    window.setWindowIcon(QApplication::windowIcon());
    CentreOnScreen(window);
    window.show();
    exitCode = QApplication::exec();
  }

  SetStatusBar(nullptr);
  SetMessageBoxes(nullptr);
  return exitCode;
}

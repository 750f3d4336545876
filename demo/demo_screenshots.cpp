// Shows the viewer's real windows on the demo trend for scripts/screenshots:
// 1 the main window with DEMO.000 listed, 2 the progress window in the middle
// of saving DEMO.HST, 3 the event file DEMO.002 listed, 4 the main window at
// its least size with DEMO.HST open, 5 the help window, 6 DEMO.000 with its
// chart below the panes, 7 the window at its least size with the chart of
// DEMO.HST (three data files, three units). With --dark after the folders the
// windows take a dark palette, as on a dark desktop. At each moment it
// writes SYNC/ready-N and waits (the windows kept live) until the script,
// having taken its screenshot, creates SYNC/go-N.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <string>

#include "LayoutUnits.h"
#include "MessageSink.h"
#include "ProgressWindow.h"
#include "frmHelp.h"
#include "frmReader.h"
#include "frmStatusBar.h"

namespace {

std::string syncFolder;

// Signals that the screen is ready for shot n and keeps the windows live
// until the script says it is taken (at most a minute).
void HoldForShot(int n) {
  const QString ready = QString::fromStdString(syncFolder + "/ready-" + std::to_string(n));
  const QString go = QString::fromStdString(syncFolder + "/go-" + std::to_string(n));
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QFile(ready).open(QIODevice::WriteOnly);
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(go) && waited.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
}

// The program's progress window, held still once an export is 40% through.
class PausingProgress : public ProgressWindow {
 public:
  explicit PausingProgress(ProgressWindow& inner) : inner_(inner) {}
  std::string Text(int Index) const override { return inner_.Text(Index); }
  void SetText(int Index, const std::string& text) override { inner_.SetText(Index, text); }
  void Update(int32_t Percent, int32_t& Cancel) override {
    inner_.Update(Percent, Cancel);
    if (!held_ && Percent >= 40 && inner_.Text(0).rfind("Exporting", 0) == 0) {
      held_ = true;
      HoldForShot(2);
    }
  }
  void Show() override { inner_.Show(); }
  void Hide() override { inner_.Hide(); }
  bool Visible() const override { return inner_.Visible(); }

 private:
  ProgressWindow& inner_;
  bool held_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool dark = argc == 4 && std::string(argv[3]) == "--dark";
  if (argc != 3 && !dark) {
    std::fprintf(stderr, "usage: demo_screenshots DEMO_FOLDER SYNC_FOLDER [--dark]\n");
    return 2;
  }
  if (dark) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(palette);
  }
  const std::string demo = argv[1];
  syncFolder = argv[2];
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvane.png")));

  // Messages (the closing "Saved data to:") go to standard error here.
  PausingProgress progress(frmStatusBar::Instance());
  StderrMessages messages;

  frmReader window(messages, progress);
  CentreOnScreen(window);
  window.show();

  QTimer::singleShot(300, [&] {
    auto* open = window.findChild<QPushButton*>(QStringLiteral("cmdOpen"));
    auto* save = window.findChild<QPushButton*>(QStringLiteral("cmdSave"));
    window.SetOpenDialog(
        [&](const std::string&, const std::string&, int32_t) { return demo + "/DEMO.000"; });
    open->click();
    HoldForShot(1);

    QFile::remove(QString::fromStdString(demo + "/DEMO.csv"));
    window.SetOpenDialog(
        [&](const std::string&, const std::string&, int32_t) { return demo + "/DEMO.HST"; });
    open->click();
    save->click();

    window.SetOpenDialog(
        [&](const std::string&, const std::string&, int32_t) { return demo + "/DEMO.002"; });
    open->click();
    HoldForShot(3);

    window.SetOpenDialog(
        [&](const std::string&, const std::string&, int32_t) { return demo + "/DEMO.HST"; });
    open->click();
    window.resize(100, 60);  // the window keeps its least size
    HoldForShot(4);

    frmHelp::Show();
    HoldForShot(5);
    frmHelp::Instance().close();

    // The chart of DEMO.000 below the panes, a line selected in the list.
    window.resize(1000, 720);
    window.findChild<QCheckBox*>(QStringLiteral("chkChart"))->setChecked(true);
    window.SetOpenDialog(
        [&](const std::string&, const std::string&, int32_t) { return demo + "/DEMO.000"; });
    open->click();
    auto* list = window.findChild<QListView*>(QStringLiteral("lstData"));
    list->setCurrentIndex(list->model()->index(5000, 0));
    HoldForShot(6);

    // The chart of the history file, each data file its own series and units,
    // at the window's least size.
    window.SetOpenDialog(
        [&](const std::string&, const std::string&, int32_t) { return demo + "/DEMO.HST"; });
    open->click();
    window.resize(100, 60);
    HoldForShot(7);
    window.close();
  });
  const int code = QApplication::exec();
  return code;
}

// What the viewer has open is its session: the commands after an open act on
// the open trend, whatever the file box says by then.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <functional>

#include "ChartPane.h"
#include "ReaderFixture.h"

namespace {

using namespace readertest;

// Each command that once opened the box's edited text instead of the open file.
TEST_F(FrmReaderTest, PagesChartClicksCheckBoxesAndGoToTimeActOnTheOpenFile) {
  const std::string tank = files.Write("TANK.000", PeriodicFile(40000));
  const std::string other = files.Write("OTHER.000", PeriodicFile(100));
  Start();
  window->SetTimePrompt(
      [](const QString&) { return std::optional<QString>("01/01/2005 10:00:00"); });
  const struct {
    const char* command;
    std::function<void()> act;
    int32_t pageStart;  // of the open file afterwards
  } commands[] = {
      {"page key",
       [&] {
         Control<QListView>("lstData")->setFocus();
         QTest::keyClick(Control<QListView>("lstData"), Qt::Key_PageDown);
       },
       32769},
      {"chart click",
       [&] {
         emit window->Chart().SampleClicked(35000);
         QTest::qWait(QApplication::doubleClickInterval() + 50);
       },
       32769},
      {"Hide Invalid", [&] { Click("chkHideInvalid"); }, 1},
      {"Show Data",
       [&] {
         Click("chkShowData");
         Click("chkShowData");
       },
       1},
      {"Chart", [&] { Click("chkChart"); }, 1},
      {"Go to time", [&] { window->GoToTime(); }, 32769},
  };
  for (const std::string& boxText : {other, std::string("+++++")}) {
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.command) + " with " + boxText + " in the box");
      window->OpenPath(tank);
      if (Control<QCheckBox>("chkChart")->isChecked()) Click("chkChart");
      boxes.shown.clear();
      Control<QLineEdit>("txtfile")->setText(QString::fromStdString(boxText));
      c.act();
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
      EXPECT_EQ(window->Session().DataFile(), tank);
      EXPECT_EQ(window->Session().PageStart(), c.pageStart);
      EXPECT_EQ(List().SampleNumber(0), c.pageStart);
      EXPECT_EQ(window->windowTitle().toStdString(), "TANK.000 \u2014 Halvex Korvane");
      EXPECT_EQ(window->BoxPath(), boxText) << "the box keeps what was typed";
    }
  }
}

}  // namespace

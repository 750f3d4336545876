#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "ChartPane.h"
#include "ChartView.h"
#include "ReaderFixture.h"
#include "frmFolder.h"

namespace {

using readertest::FrmReaderTest;

class FolderWindowTest : public FrmReaderTest {
 protected:
  // A folder of three trends: a history file with one data file, a data file
  // of 40 samples and one of events whose units are "on/off".
  void SetUp() override {
    FrmReaderTest::SetUp();
    plant = files.Write("PLANT.HST", readertest::HistoryFile(1));
    files.Write("PLANT.000", readertest::PeriodicFile(10));
    level = files.Write("LEVEL.000", readertest::PeriodicFile(40));
    trendwriter::DataHeaderFields events;
    events.Title = "Pump";
    events.sEngUnits = "on/off";
    events.Version = 6;
    events.HistoryType = 4;
    events.EndEvNo = 2;
    pump = files.Write("PUMP.000", trendwriter::DataHeaderBytes(events) +
                                       trendwriter::Events16Bytes(
                                           {{1, 127490112000000000LL}, {0, 127490113000000000LL}}));
  }

  // Open Folder on the test's folder, waiting until every row is in.
  frmFolder& OpenFolder() {
    window->SetFolderDialog([this](const std::string& initial) {
      initialFolders.push_back(initial);
      return files.Path();
    });
    window->OpenFolder();
    frmFolder* folder = window->FolderWindow();
    EXPECT_NE(folder, nullptr);
    for (int i = 0; i < 200 && folder->Reading(); ++i) QTest::qWait(10);
    EXPECT_FALSE(folder->Reading());
    return *folder;
  }

  std::string plant, level, pump;
  std::vector<std::string> initialFolders;
};

TEST_F(FolderWindowTest, TheCatalogueSortsAndFilters) {
  Start();
  frmFolder& folder = OpenFolder();
  ASSERT_EQ(folder.Rows()->rowCount(), 3);
  // By name at first; by samples, most first, on request.
  EXPECT_EQ(folder.PathAt(0), level);
  folder.Table()->sortByColumn(frmFolder::kSamples, Qt::DescendingOrder);
  EXPECT_EQ(folder.PathAt(0), level);
  EXPECT_EQ(folder.PathAt(1), plant);
  EXPECT_EQ(folder.PathAt(2), pump);
  EXPECT_EQ(folder.Rows()->index(1, frmFolder::kSamples).data().toInt(), 10);
  // The filter looks at names, titles and units, in any case.
  folder.FilterBox()->setText("ON/OFF");
  ASSERT_EQ(folder.Rows()->rowCount(), 1);
  EXPECT_EQ(folder.PathAt(0), pump);
  folder.FilterBox()->setText("plant");
  ASSERT_EQ(folder.Rows()->rowCount(), 1);
  EXPECT_EQ(folder.PathAt(0), plant);
  folder.FilterBox()->setText("periodic2");  // the kind is not filtered on
  EXPECT_EQ(folder.Rows()->rowCount(), 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FolderWindowTest, EnterOpensATrendAndSelectedRowsJoinTheChart) {
  Start();
  frmFolder& folder = OpenFolder();
  // Enter on the row of LEVEL.000 opens it as Open does.
  folder.Table()->setCurrentIndex(folder.Rows()->index(0, 0));
  QTest::keyClick(folder.Table(), Qt::Key_Return);
  EXPECT_EQ(window->BoxPath(), level);
  EXPECT_EQ(List().Count(), 40);

  // PLANT and PUMP selected: the chart is shown and both are added to it.
  folder.Table()->selectionModel()->clearSelection();
  for (int row : {1, 2}) {
    folder.Table()->selectionModel()->select(
        folder.Rows()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QTest::mouseClick(folder.findChild<QPushButton*>("cmdAddSelectedToChart"), Qt::LeftButton);
  EXPECT_TRUE(Control<QCheckBox>("chkChart")->isChecked());
  EXPECT_EQ(window->Chart().View().Scene().TrendCount(), 3);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FolderWindowTest, TheLastFolderIsRemembered) {
  Start();
  OpenFolder();
  window->close();
  window.reset();
  Start();
  EXPECT_EQ(window->LastFolder(), files.Path());
  OpenFolder();
  ASSERT_EQ(initialFolders.size(), 2U);
  EXPECT_EQ(initialFolders[0], "");
  EXPECT_EQ(initialFolders[1], files.Path());
}

}  // namespace

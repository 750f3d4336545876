/*
 * Cancels a running listing or export in two ways, by the progress window's Cancel and by Esc, and
 * requires both to leave the same result. The fixture writes one data and one history file and
 * waits until the window is active. Cancelled() runs the command, stops it at the third progress
 * update and gathers what is left as an Outcome for comparison.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "ReaderFixture.h"

namespace {

using namespace readertest;

// What a cancelled command left behind: the list's lines, the CSV's bytes and
// the messages shown.
struct Outcome {
  int listed = 0;
  std::string csv;
  std::vector<std::string> messages;
  // The default comparison covers all three members, so one EXPECT_EQ compares the whole result.
  bool operator==(const Outcome&) const = default;
};

class FrmReaderCancelTest : public FrmReaderTest {
 protected:
  void SetUp() override {
    FrmReaderTest::SetUp();
    data = files.Write("PLANT.000", PeriodicFile(40000));
    hst = files.Write("PLANT.HST", HistoryFile(1));
    Start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // Runs a listing (or, with `save`, an export) that is cancelled at the third
  // progress update, by the progress window's Cancel or by Esc on the window.
  Outcome Cancelled(bool save, bool byEsc) {
    // A CSV left by an earlier run would otherwise be read as the result of this one.
    std::filesystem::remove(files.PathOf("PLANT.csv"));
    // Save needs an open history file. It is opened before the counter is cleared, so its own
    // progress cannot use up the three updates.
    if (save) OpenThroughDialog(hst);
    boxes.shown.clear();
    progress.updates = 0;
    if (byEsc) {
      progress.duringUpdate = [this] {
        if (progress.updates == 3) QTest::keyClick(window.get(), Qt::Key_Escape);
      };
    } else {
      progress.cancelAtUpdate = 3;
    }
    if (save) {
      Click("cmdSave");
    } else {
      OpenThroughDialog(data);
    }
    progress.duringUpdate = nullptr;
    progress.cancelAtUpdate = -1;
    EXPECT_FALSE(window->Busy());
    const std::string csv = files.PathOf("PLANT.csv");
    return {List().Count(), std::filesystem::exists(csv) ? ReadFileBytes(csv) : "", boxes.Texts()};
  }

  std::string data, hst;
};

TEST_F(FrmReaderCancelTest, EscCancelsAListingOrAnExportAsTheCancelButtonDoes) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "export" : "listing");
    const Outcome byButton = Cancelled(save, false);
    const Outcome byEsc = Cancelled(save, true);
    EXPECT_EQ(byEsc, byButton);
    if (save) {
      EXPECT_FALSE(byEsc.csv.empty());
      EXPECT_EQ(byEsc.messages,
                std::vector<std::string>{
                    "Export cancelled: PLANT.csv holds only the lines written before the cancel."});
    } else {
      EXPECT_EQ(byEsc.listed, 1999) << "the listing stopped at the update of the key";
    }
  }
}

// Esc while idle must not leave a cancel request that stops the next listing.
TEST_F(FrmReaderCancelTest, EscWithNothingRunningLeavesTheNextCommandAlone) {
  QTest::keyClick(window.get(), Qt::Key_Escape);
  OpenThroughDialog(data);
  EXPECT_EQ(List().Count(), 32768) << "no cancel was kept for later";
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace

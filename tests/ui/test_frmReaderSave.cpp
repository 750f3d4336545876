/*
 * Clicks Save and Save As in the reader window and checks the CSV on disk, the message boxes and
 * the window's state afterwards. A test first opens a trend, then sets up what the click will
 * meet: answers in `boxes`, a cancel point in `progress`, a path for the Save As dialog or a
 * refused folder. These must be in place before the click, because the checks right after it
 * expect the export to have ended. Where a test clicks more than once, it clears the recorded
 * boxes in between, so that each comparison covers one click.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "FileFaults.h"
#include "ReaderFixture.h"

namespace {

using namespace readertest;

class FrmReaderSaveTest : public FrmReaderTest {
 protected:
  // Leaves a trend of `samples` samples open with no CSV beside it. A failed assertion in here
  // ends only this helper, and the calling test carries on.
  void OpenHistory(int32_t samples) {
    files.Write("PLANT.000", PeriodicFile(samples));
    hst = files.Write("PLANT.HST", HistoryFile(1));
    // Only the path Save is expected to use; nothing is written there yet.
    csv = files.PathOf("PLANT.csv");
    Start();
    OpenThroughDialog(hst);
    ASSERT_FALSE(Control<QPushButton>("cmdSave")->isHidden());
  }
  // The CSV bytes of a Save of the open trend, the file then taken away.
  std::string SavedBytes() {
    Click("cmdSave");
    const std::string bytes = ReadFileBytes(csv);
    // With the file gone the next Save meets no old CSV and asks no overwrite question, so callers
    // can expect a single message.
    std::filesystem::remove(csv);
    return bytes;
  }
  // Answers the Save As dialog with `path`, recording the paths it starts at.
  void AnswerSaveAs(const std::string& path) {
    // `path` is captured by value because the callback runs at a later click, after this call has
    // returned. An empty path plays a dialog the user cancelled.
    window->SetSaveDialog([this, path](const std::string& initial) {
      saveAsStarts.push_back(initial);
      return path;
    });
  }
  std::string hst, csv;
  // Grows with each dialog opened, so a test that counts per round has to clear it first.
  std::vector<std::string> saveAsStarts;
};

TEST_F(FrmReaderSaveTest, ExistingCsvAnsweredCancelIsLeftAlone) {
  OpenHistory(100);
  files.Write("PLANT.csv", "keep me");
  boxes.answers = {MsgAnswer::Cancel};
  Click("cmdSave");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "File already exists. Do you wish to overwrite it?\n\n" + csv);
  EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(boxes.shown[0].icon, MsgIcon::None);
  EXPECT_EQ(ReadFileBytes(csv), "keep me");
}

TEST_F(FrmReaderSaveTest, ExistingCsvAnsweredOkIsWrittenAnew) {
  OpenHistory(100);
  // Far longer than 100 lines of export, so writing over the old bytes without truncating would
  // leave a run of x at the end.
  files.Write("PLANT.csv", std::string(100000, 'x'));
  boxes.answers = {MsgAnswer::Ok};
  Click("cmdSave");
  const std::string written = ReadFileBytes(csv);
  const std::string head =
      window->ReportText() + "\r\nTime,Raw Value,Scaled Value,Description,State\r\n";
  ASSERT_EQ(written.substr(0, head.size()), head);
  EXPECT_EQ(written.find(std::string(20, 'x')), std::string::npos)
      << "nothing of the old file is left";
  // The last of the 100 samples, counted from 0: raw value 99, at 99 seconds past midnight, which
  // is 00:01:39.
  EXPECT_NE(written.find("01/01/2005 00:01:39.000 GMT,99,0.309375 %"), std::string::npos);
  // The overwrite question comes first and the saved message second; the assertion guards the
  // index below.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "Saved data to: " + csv);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(progress.Visible());
}

TEST_F(FrmReaderSaveTest, CancelledExportKeepsThePartialFileAndSaysSo) {
  OpenHistory(40000);
  // The count restarts here so that the cancel point is measured from the start of the export.
  progress.updates = 0;
  progress.cancelAtUpdate = 4;  // the first update, then those at 1,000, 2,000, 3,000
  Click("cmdSave");
  const std::string written = ReadFileBytes(csv);
  const std::string head =
      window->ReportText() + "\r\nTime,Raw Value,Scaled Value,Description,State\r\n";
  ASSERT_EQ(written.substr(0, head.size()), head);
  std::size_t lines = 0;
  // `head` ends with its own line break, so counting after it gives sample lines alone.
  for (std::size_t i = head.size(); i < written.size(); ++i) lines += written[i] == '\n';
  // The fourth update comes at sample 3,000, before that sample's line is written, which leaves
  // 2,999.
  EXPECT_EQ(lines, 2999u);
  EXPECT_FALSE(boxes.Saw("Saved data to: "));
  ASSERT_EQ(boxes.shown.size(), 1u) << "one message, and it says the file is cut off";
  EXPECT_EQ(boxes.shown[0].text,
            "Export cancelled: PLANT.csv holds only the lines written before the cancel.");
  EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(boxes.shown[0].icon, MsgIcon::None);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(window->Busy());
}

// The user agreed to replace the old CSV, then cancelled the export: with
// Save and with Save As the old file stays as it was, the partial one is
// discarded, and the message says so.
TEST_F(FrmReaderSaveTest, ACancelOverAnOldCsvKeepsIt) {
  OpenHistory(40000);
  TempDir elsewhere;
  const std::string chosen = elsewhere.PathOf("chosen.csv");
  for (const bool saveAs : {false, true}) {
    SCOPED_TRACE(saveAs ? "Save As" : "Save");
    const std::string target = saveAs ? chosen : csv;
    const std::string folder = saveAs ? elsewhere.Path() : files.Path();
    trendwriter::WriteFileBytes(target, "the complete old export");
    // Counted once the old CSV is in place, so an equal count later means no partial file stayed
    // behind. A directory iterator can be walked only once, hence a new one for each count.
    const auto before = std::distance(std::filesystem::directory_iterator(folder),
                                      std::filesystem::directory_iterator());
    if (saveAs) AnswerSaveAs(chosen);
    boxes.shown.clear();
    // This agrees to the overwrite; the cancel itself comes from `progress`.
    boxes.answers = {MsgAnswer::Ok};
    // The earlier round has already used up its updates, so without this reset the second cancel
    // would not fall at the fourth one.
    progress.updates = 0;
    progress.cancelAtUpdate = 4;
    Click(saveAs ? "cmdSaveAs" : "cmdSave");
    EXPECT_EQ(ReadFileBytes(target), "the complete old export");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              before)
        << "nothing left beside it";
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{
                  "File already exists. Do you wish to overwrite it?\n\n" + target,
                  "Export cancelled: " + std::string(saveAs ? "chosen.csv" : "PLANT.csv") +
                      " was left as it was."}));
    EXPECT_FALSE(window->Busy());
  }
}

TEST_F(FrmReaderTest, SaveWithAnEmptyFileBoxDoesNothing) {
  Start();
  QWidget* save = Control<QPushButton>("cmdSave");
  // No history file has been opened here, so the test shows the button itself.
  save->show();
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_TRUE(boxes.shown.empty());
  // No progress update means that no export was begun.
  EXPECT_EQ(progress.updates, 0);
}

TEST_F(FrmReaderSaveTest, SaveExportsTheOpenedTrendWhateverTheBoxSaysSince) {
  OpenHistory(100);
  const std::string expected = SavedBytes();
  ASSERT_FALSE(expected.empty());

  // Another trend's files, named in the box but never opened.
  files.Write("OTHER.000", PeriodicFile(5000, 0));
  const std::string otherHst = files.Write("OTHER.HST", HistoryFile(1));
  // A data file, a history file and an empty box: none of them may redirect the save.
  for (const std::string& typed : {files.PathOf("OTHER.000"), otherHst, std::string()}) {
    SCOPED_TRACE(typed);
    Control<QLineEdit>("txtfile")->setText(QString::fromStdString(typed));
    boxes.shown.clear();
    EXPECT_EQ(SavedBytes(), expected);
    EXPECT_FALSE(std::filesystem::exists(files.PathOf("OTHER.csv")));
    // One message and no question, since SavedBytes removed the CSV of the round before.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Saved data to: " + csv});
  }

  // Opening the other trend makes it the one Save exports.
  Control<QLineEdit>("txtfile")->setText(QString::fromStdString(otherHst));
  OpenThroughDialog(otherHst);
  Click("cmdSave");
  EXPECT_TRUE(std::filesystem::exists(files.PathOf("OTHER.csv")));
  EXPECT_EQ(window->Session().History(), otherHst);

  // A data file opened since: no trend to save, and Save and Save As go.
  OpenThroughDialog(files.PathOf("OTHER.000"));
  EXPECT_TRUE(window->Session().History().empty());
  EXPECT_TRUE(Control<QPushButton>("cmdSave")->isHidden());
  EXPECT_TRUE(Control<QPushButton>("cmdSaveAs")->isHidden());
}

TEST_F(FrmReaderSaveTest, SaveAsWritesTheSameExportWhereTheUserChooses) {
  OpenHistory(100);
  // Serves as the reference, and also clears the default CSV away, so that its absence below shows
  // Save As wrote only to the chosen path.
  const std::string expected = SavedBytes();
  auto* saveAs = Control<QPushButton>("cmdSaveAs");
  EXPECT_EQ(saveAs->text(), "Save &As...");
  EXPECT_FALSE(saveAs->isHidden());

  TempDir elsewhere;
  const std::string chosen = elsewhere.PathOf("March report.csv");
  AnswerSaveAs(chosen);
  boxes.shown.clear();
  Click("cmdSaveAs");
  EXPECT_EQ(saveAsStarts, std::vector<std::string>{csv}) << "the dialog starts at the default CSV";
  EXPECT_EQ(ReadFileBytes(chosen), expected);
  EXPECT_FALSE(std::filesystem::exists(csv));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Saved data to: " + chosen});

  // Chosen again: the same overwrite question as Save; Cancel keeps the file.
  boxes.shown.clear();
  boxes.answers = {MsgAnswer::Cancel};
  Click("cmdSaveAs");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                               "File already exists. Do you wish to overwrite it?\n\n" + chosen});

  // A cancelled dialog writes nothing and says nothing.
  AnswerSaveAs("");
  boxes.shown.clear();
  Click("cmdSaveAs");
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(std::filesystem::exists(csv));
}

TEST_F(FrmReaderSaveTest, CtrlShiftSIsSaveAsWhileAHistoryFileIsOpen) {
  OpenHistory(100);
  window->activateWindow();
  // Qt delivers a shortcut only in the active window, so the key must wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The empty answer lets the dialog open and be recorded without a file being written.
  AnswerSaveAs("");
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(saveAsStarts.size(), 1u);

  OpenThroughDialog(files.Write("PLANT.000", PeriodicFile(100)));
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  // Still the one start from the first key press: the second opened no dialog.
  EXPECT_EQ(saveAsStarts.size(), 1u) << "no trend open to save";
}

// The trend's folder refuses new files, as a read-only share does; other
// folders take them.
std::string refusingFolder;
// Returns the error for creating `path`, or 0 to let it go ahead. The added slash keeps the match
// to the folder itself: with "/t/a" refused, "/t/a/x.csv" fails but "/t/ab/x.csv" does not.
int RefuseInTrendFolder(const std::string& path) {
  return path.rfind(refusingFolder + "/", 0) == 0 ? EACCES : 0;
}

TEST_F(FrmReaderSaveTest, AFolderThatRefusesTheCsvIsNamedAndSaveAsOffered) {
  // Ok takes up the offer and saves elsewhere; Cancel ends with no file at all.
  const struct {
    MsgAnswer answer;
    bool savedElsewhere;
  } cases[] = {{MsgAnswer::Ok, true}, {MsgAnswer::Cancel, false}};
  OpenHistory(100);
  refusingFolder = files.Path();
  // Set after OpenHistory has put the trend's files into this folder, so that the refusal meets
  // the export.
  FileFaults::refuseCreate = RefuseInTrendFolder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.savedElsewhere);
    // A new folder each round, so a file saved in the first cannot satisfy the check in the
    // second.
    TempDir elsewhere;
    const std::string chosen = elsewhere.PathOf("PLANT.csv");
    saveAsStarts.clear();
    AnswerSaveAs(chosen);
    boxes.shown.clear();
    boxes.answers = {c.answer};
    Click("cmdSave");
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown[0].text, "Error #70 Permission denied: " + csv +
                                       "\n\nChoose another folder or name with Save As?");
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::None);
    EXPECT_EQ(saveAsStarts.size(), c.savedElsewhere ? 1u : 0u);
    EXPECT_EQ(std::filesystem::exists(chosen), c.savedElsewhere);
    // Compared with the flag, so the Cancel round also proves that no saved message appears.
    EXPECT_EQ(boxes.Saw("Saved data to: " + chosen), c.savedElsewhere);
    EXPECT_FALSE(std::filesystem::exists(csv));
    EXPECT_FALSE(window->Busy());
  }
}

}  // namespace

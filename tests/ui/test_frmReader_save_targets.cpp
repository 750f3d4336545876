// The viewer's Save on output places that are no plain file of its own: a
// trend file under the CSV's name, a pipe, a folder. Each is refused with a
// message before anything opens it, so Save never hangs and never writes a
// trend file; a file the user agrees to replace stays until the new one is
// complete.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileFaults.h"
#include "MessageRecorder.h"
#include "ProgressWindow.h"
#include "QtTestApp.h"
#include "ReaderFixture.h"
#include "TankFixture.h"
#include "TrendWriter.h"
#include "frmReader.h"

namespace {

namespace fs = std::filesystem;
using trendwriter::ReadFileBytes;

class QuietProgress : public ProgressWindowBase {
 protected:
  void ProcessEvents() override {}
};

std::string HistoryBytes(int16_t nFiles) {
  trendwriter::MasterFields m;
  m.Title = "Plant trend";
  m.Version = 5;
  m.nFiles = nFiles;
  std::vector<trendwriter::FileHeaderFields> headers;
  for (int i = 0; i < nFiles; ++i) headers.push_back(testsupport::TankFileHeader(5, i));
  return trendwriter::HistoryFileBytes(m, headers);
}

std::string DataBytes(int16_t first, int32_t count) {
  trendwriter::DataHeaderFields f = testsupport::TankFields(5);
  f.FilePointer = count;
  std::vector<int16_t> values;
  for (int32_t i = 0; i < count; ++i) values.push_back(static_cast<int16_t>(first + i));
  return trendwriter::DataHeaderBytes(f) + trendwriter::Samples2Bytes(values);
}

class SaveTargets : public readertest::ViewerTest<QuietProgress> {
 protected:
  // Opens the history file through the Open button and presses Save.
  void OpenAndSave(const std::string& hst) {
    window = std::make_unique<frmReader>(boxes, progress);
    window->show();
    window->SetOpenDialog([hst](const std::string&, const std::string&, int32_t) { return hst; });
    QTest::mouseClick(window->findChild<QPushButton*>("cmdOpen"), Qt::LeftButton);
    boxes.shown.clear();
    QPushButton* save = window->findChild<QPushButton*>("cmdSave");
    ASSERT_FALSE(save->isHidden());
    QTest::mouseClick(save, Qt::LeftButton);
  }
};

TEST_F(SaveTargets, APlaceThatIsATrendFileOrNoRegularFileIsRefusedWithoutAQuestion) {
  const std::string hst = files.Write("PLANT.HST", HistoryBytes(2));
  files.Write("PLANT.000", DataBytes(0, 1500));
  const std::string csv = files.PathOf("PLANT.csv");
  const std::string trend = ReadFileBytes(hst) + ReadFileBytes(files.PathOf("PLANT.000"));
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string refusal;
  };
  const Case cases[] = {
      {"symlink to a data file", [&] { fs::create_symlink("PLANT.000", csv); },
       "Will not write over a trend file: " + csv},
      {"hard link to the history file", [&] { fs::create_hard_link(hst, csv); },
       "Will not write over a trend file: " + csv},
      {"dangling symlink to the missing data file 001",
       [&] { fs::create_symlink("PLANT.001", csv); },
       "Will not write to the name of a trend file: " + csv},
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(csv.c_str(), 0644), 0); },
       "Will not write to " + csv + ": it is a named pipe (FIFO)"},
      {"folder", [&] { fs::create_directory(csv); },
       "Will not write to " + csv + ": it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    OpenAndSave(hst);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, c.refusal);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(ReadFileBytes(hst) + ReadFileBytes(files.PathOf("PLANT.000")), trend);
    EXPECT_FALSE(fs::exists(files.PathOf("PLANT.001")));
    EXPECT_FALSE(window->Busy());
    fs::remove_all(csv);
  }
}

// The old CSV stays until the new one is complete: an export that fails after
// the user agreed to replace it leaves it as it was.
TEST_F(SaveTargets, AFailedSaveKeepsTheFileItWasToReplace) {
  const std::string hst = files.Write("PLANT.HST", HistoryBytes(1));
  files.Write("PLANT.000", DataBytes(0, 1500));
  const std::string csv = files.Write("PLANT.csv", "the last export");
  boxes.answers = {MsgAnswer::Ok};
  FileFaults::failWriteAfterBytes = 2000;
  OpenAndSave(hst);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "File already exists. Do you wish to overwrite it?\n\n" + csv);
  EXPECT_EQ(boxes.shown[1].text.rfind("Error #61 ", 0), 0u) << boxes.shown[1].text;
  EXPECT_EQ(ReadFileBytes(csv), "the last export");
}

// Tank[1].001 is missing; the unrelated Tank1.001 matches it as a pattern but
// is not a file of the trend.
TEST_F(SaveTargets, ATrendNameWithPatternCharactersSavesItsOwnFilesOnly) {
  const std::string hst = files.Write("Tank[1].HST", HistoryBytes(2));
  files.Write("Tank[1].000", DataBytes(0, 10));
  files.Write("Tank1.001", DataBytes(20000, 10));
  OpenAndSave(hst);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Saved data to: " + files.PathOf("Tank[1].csv") + "\n" +
                                     files.PathOf("Tank[1].001") + ": missing");
  const std::string written = ReadFileBytes(files.PathOf("Tank[1].csv"));
  EXPECT_NE(written.find("GMT,9,"), std::string::npos);
  EXPECT_EQ(written.find("GMT,20000,"), std::string::npos);
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "HeaderReports.h"
#include "MessageRecorder.h"
#include "StringTools.h"
#include "TankFixture.h"
#include "TrendError.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

using trendwriter::DataHeaderFields;
using trendwriter::FileHeaderFields;
using trendwriter::MasterFields;

using testsupport::RecordingBoxes;

class TrendFileOpening : public ::testing::Test {
 protected:
  void SetUp() override { SetMessageBoxes(&boxes); }
  void TearDown() override {
    SetMessageBoxes(nullptr);
    CurrentHst.reset();
    CurrentDataFile.reset();
  }

  std::string Describe(const std::string& name, const std::string& path) {
    BinaryFile file(path);
    std::string report = DescribeTrendFile(name, file);
    EXPECT_TRUE(file.IsOpen()) << "the caller closes the file";
    return report;
  }

  RecordingBoxes boxes;
  trendwriter::TempDir dir;
};

// The shared tank header with nothing written yet.
DataHeaderFields TankData() {
  DataHeaderFields f = testsupport::TankFields(5);
  f.DataLength = 0;
  f.FilePointer = 0;
  return f;
}

// The shared tank file header without a format, each file a second later.
FileHeaderFields TankFileHeader(int i) {
  FileHeaderFields f = testsupport::TankFileHeader(5, i);
  f.Format = 0;
  f.StartTime += i;
  f.EndTime += i;
  return f;
}

std::string HistoryBytes(int16_t nFiles, int16_t addOn, int count) {
  MasterFields master;
  master.Title = "TANK 1";
  master.ID = "TNK1";
  master.nFiles = nFiles;
  master.AddOn = addOn;
  std::vector<FileHeaderFields> headers;
  for (int i = 0; i < count; ++i) headers.push_back(TankFileHeader(i));
  return trendwriter::HistoryFileBytes(master, headers);
}

// The heading lines of a report: those that follow an empty line.
std::vector<std::string> Headings(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = report.find("\r\n", start)) != std::string::npos) {
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  std::vector<std::string> headings;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].empty()) headings.push_back(lines[i + 1]);
  }
  return headings;
}

TEST_F(TrendFileOpening, TheExtensionChoosesHistoryFileOrDataFile) {
  std::filesystem::create_directory(dir.PathOf("data.old"));
  const struct {
    const char* name;
    bool history;
  } cases[] = {
      {"TANK1.HST", true},      {"TANK1.Hst", true},   {"tank1.hst", true},
      {"tank1.hst.bak", false}, {"TANK1.001", false},  {"tank1", false},
      {"TANK1.hs", false},      {"TANK1.hstx", false}, {"data.old/tank1", false},
  };
  for (const auto& c : cases) {
    std::string path = dir.Write(
        c.name, c.history ? HistoryBytes(1, 0, 1) : trendwriter::DataHeaderBytes(TankData()));
    // The name decides, whether or not it carries the folder.
    for (const std::string& name : {std::string(c.name), path}) {
      SCOPED_TRACE(name);
      std::string report = Describe(name, path);
      ASSERT_TRUE(CurrentHst && CurrentDataFile);
      if (c.history) {
        EXPECT_EQ(report.rfind("\r\nMaster Header\r\n", 0), 0u);
        ASSERT_TRUE(CurrentHst->MasterHeader());
        EXPECT_EQ(CurrentHst->HstHeaderCount(), 1);
      } else {
        EXPECT_EQ(report.rfind("\r\nData File\r\n", 0), 0u);
        EXPECT_EQ(CurrentHst->MasterHeader(), nullptr);
        ASSERT_TRUE(CurrentDataFile->header());
        EXPECT_EQ(report, DataHeaderReport(*CurrentDataFile->header()));
      }
    }
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TrendFileOpening, EveryLoadedFileHeaderIsReportedInOrder) {
  const struct {
    int16_t nFiles, addOn;
    std::vector<std::string> headings;
  } cases[] = {
      {3, 0, {"Master Header", "File Header 0", "File Header 1", "File Header 2"}},
      {3,
       2,
       {"Master Header", "File Header 0", "File Header 1", "File Header 2", "File Header 3",
        "File Header 4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addOn);
    int count = c.nFiles + c.addOn;
    std::string path = dir.Write("FLOW.HST", HistoryBytes(c.nFiles, c.addOn, count));
    std::string report = Describe(path, path);
    EXPECT_EQ(Headings(report), c.headings);
    std::string expected = MasterHeaderReport(*CurrentHst->MasterHeader());
    for (int i = 0; i < count; ++i) expected += FileHeaderReport(*CurrentHst->HstHeader(i), i);
    EXPECT_EQ(report, expected);
    std::string last = std::to_string(count - 1);
    EXPECT_NE(report.find("File Header " + last + "\r\nName              TANK1." + last + " \r\n"),
              std::string::npos);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TrendFileOpening, FewerThanOneFileShowsTheMessageOnceAndReportsTheMasterAlone) {
  const struct { int16_t nFiles, addOn; } cases[] = {{0, 1}, {-1, 2}, {-5, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nFiles);
    boxes.shown.clear();
    int count = c.nFiles + c.addOn;
    std::string path = dir.Write("FLOW.HST", HistoryBytes(c.nFiles, c.addOn, count));
    std::string report = Describe(path, path);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "This header file is corrupt. \"# Files\" is < 1");
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(CurrentHst->HstHeaderCount(), count) << "the headers were loaded";
    EXPECT_EQ(report, MasterHeaderReport(*CurrentHst->MasterHeader()));
    EXPECT_EQ(Headings(report), std::vector<std::string>{"Master Header"});
  }
}

TEST_F(TrendFileOpening, ALoadFailureReachesTheCallerWithTheNewObjectsInPlace) {
  std::string path = dir.Write("FLOW.HST", HistoryBytes(0, 0, 0));
  BinaryFile file(path);
  try {
    DescribeTrendFile(path, file);
    FAIL() << "a history file without file headers loads no headers";
  } catch (const TrendError& e) {
    EXPECT_EQ(e.Number(), kErrSubscript);
  }
  ASSERT_TRUE(CurrentHst && CurrentHst->MasterHeader());
  EXPECT_EQ(CurrentHst->MasterHeader()->nFiles, 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TrendFileOpening, EachCallReplacesAndReleasesBothCurrentObjects) {
  std::string data = dir.Write("TANK1.000", trendwriter::DataHeaderBytes(TankData()));
  std::string history = dir.Write("TANK1.HST", HistoryBytes(1, 0, 1));

  Describe(data, data);
  std::weak_ptr<clsDataFile> loadedData = CurrentDataFile;
  std::weak_ptr<clsHST> unusedHst = CurrentHst;
  Describe(history, history);
  EXPECT_TRUE(loadedData.expired());
  EXPECT_TRUE(unusedHst.expired());
  ASSERT_TRUE(CurrentDataFile);
  const auto& header = CurrentDataFile->header();
  EXPECT_TRUE(header == nullptr || (header->FileSize == 0 && header->Title.empty()))
      << "the data file after a history file is a new, empty one";

  std::weak_ptr<clsHST> loadedHst = CurrentHst;
  Describe(data, data);
  EXPECT_TRUE(loadedHst.expired());
  ASSERT_TRUE(CurrentHst);
  EXPECT_EQ(CurrentHst->MasterHeader(), nullptr);
  EXPECT_EQ(CurrentHst->HstHeaderCount(), 0);
}

TEST_F(TrendFileOpening, UnknownDataVersionIsReportedAfterTheReadersMessage) {
  DataHeaderFields fields = TankData();
  fields.Version = 9;
  std::string path = dir.Write("TANK1.000", trendwriter::DataHeaderBytes(fields));
  std::string report = Describe(path, path);
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(report, DataHeaderReport(*CurrentDataFile->header()));
  EXPECT_NE(report.find("\r\n\r\nStart Time\r\n\r\nEnd Time\r\n"), std::string::npos) << report;
}

// A field the report cannot show stops the report but not the loading.
TEST_F(TrendFileOpening, LoadTrendFileLoadsWhatTheReportCannotShow) {
  const struct {
    const char* name;
    std::function<void(DataHeaderFields&)> set;
    int reportError;
  } cases[] = {
      {"rejected format", [](DataHeaderFields& f) { f.Format = 0x0202; }, kErrInvalidCall},
      {"time after year 9999",
       [](DataHeaderFields& f) {
         f.Version = 6;
         f.StartTime = 2700000000000000000LL;
       },
       kErrOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataHeaderFields fields = TankData();
    c.set(fields);
    std::string path = dir.Write("TANK1.000", trendwriter::DataHeaderBytes(fields));
    BinaryFile file(path);
    try {
      DescribeTrendFile(path, file);
      ADD_FAILURE() << "the report should have failed";
    } catch (const TrendError& e) {
      EXPECT_EQ(e.Number(), c.reportError);
    }
    CurrentDataFile.reset();
    EXPECT_NO_THROW(LoadTrendFile(path, file));
    ASSERT_TRUE(CurrentDataFile && CurrentDataFile->header());
    EXPECT_EQ(TrimAtNul(CurrentDataFile->header()->Title), "Tank 1 Level");
    EXPECT_EQ(CurrentDataFile->header()->Format, fields.Format);
  }
}

}  // namespace

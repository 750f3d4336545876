/*
 * Checks how a trend file is opened: whether the name leads to a history file or a data file, what
 * text the report holds, which data files are listed, and how failures come back. Each test builds
 * the bytes of a small file with the writer helpers, puts them in the fixture's temporary folder
 * and opens them as a BinaryFile. OpenTrendFile loads and reports in one go, while LoadTrendFile,
 * used by the last test, loads and leaves the report empty. Expected reports are mostly rebuilt
 * from the loaded headers with the report functions, so these tests cover order and completeness
 * rather than the wording of each field. Message boxes go to a recorder that the tests then
 * inspect.
 */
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

using testsupport::MessageRecorder;

class TrendFileOpening : public ::testing::Test {
 protected:
  // Name and path are separate so that a test can open one file under a bare name or its full
  // path. The BinaryFile is local, so callers can only examine what was loaded before it went out
  // of scope.
  OpenedTrend Open(const std::string& name, const std::string& path) {
    BinaryFile file(path);
    OpenedTrend trend = OpenTrendFile(name, file, boxes);
    EXPECT_TRUE(file.IsOpen()) << "the caller closes the file";
    EXPECT_EQ(trend.path, name);
    return trend;
  }

  // Messages add up for the length of a test, so a test that counts them per case has to clear the
  // list itself.
  MessageRecorder boxes;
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

// The counts stored in the master header and the number of headers written are independent.
// Callers pass a count equal to nFiles + addOn so that the file really holds what it announces.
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
  // Text after the last line break is dropped. The step of 2 below skips the CR LF pair.
  while ((end = report.find("\r\n", start)) != std::string::npos) {
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  std::vector<std::string> headings;
  // Comparing i + 1 with the size leaves out a last line with no successor and avoids the unsigned
  // wrap that size() - 1 would give on an empty list. For "\r\nMaster Header\r\n" the lines are ""
  // and "Master Header", which yields one heading.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].empty()) headings.push_back(lines[i + 1]);
  }
  return headings;
}

TEST_F(TrendFileOpening, TheExtensionChoosesHistoryFileOrDataFile) {
  // The last case writes into this folder, whose name has a dot while the file name has none.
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
    // The contents match the expected kind, so a wrong choice would read the bytes in the wrong
    // layout.
    std::string path = dir.Write(
        c.name, c.history ? HistoryBytes(1, 0, 1) : trendwriter::DataHeaderBytes(TankData()));
    // The name decides, whether or not it carries the folder.
    for (const std::string& name : {std::string(c.name), path}) {
      SCOPED_TRACE(name);
      const OpenedTrend trend = Open(name, path);
      EXPECT_EQ(trend.IsHistory(), c.history);
      if (c.history) {
        // Searching backwards from position 0 can only match at the very start, so this tests a
        // prefix.
        EXPECT_EQ(trend.report.rfind("\r\nMaster Header\r\n", 0), 0u);
        ASSERT_TRUE(trend.history->MasterHeader());
        EXPECT_EQ(trend.history->HstHeaderCount(), 1);
        EXPECT_EQ(trend.data, nullptr);
      } else {
        EXPECT_EQ(trend.report.rfind("\r\nData File\r\n", 0), 0u);
        ASSERT_TRUE(trend.data && trend.data->header());
        EXPECT_EQ(trend.report, DataHeaderReport(*trend.data->header()));
        ASSERT_EQ(trend.dataFiles.size(), 1u);
        // A data file opened directly is its own single entry, under the name as given and with
        // index 0.
        EXPECT_EQ(trend.dataFiles[0].path, name);
        EXPECT_EQ(trend.dataFiles[0].index, 0);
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
    // Added files count as well: 3 + 2 gives five headers, numbered 0 to 4.
    int count = c.nFiles + c.addOn;
    std::string path = dir.Write("FLOW.HST", HistoryBytes(c.nFiles, c.addOn, count));
    const OpenedTrend trend = Open(path, path);
    const std::string& report = trend.report;
    EXPECT_EQ(Headings(report), c.headings);
    // The whole text is compared, so an extra separator, a missing header or a changed order would
    // fail.
    std::string expected = MasterHeaderReport(*trend.history->MasterHeader());
    for (int i = 0; i < count; ++i) expected += FileHeaderReport(*trend.history->HstHeader(i), i);
    EXPECT_EQ(report, expected);
    std::string last = std::to_string(count - 1);
    EXPECT_NE(report.find("File Header " + last + "\r\nName              TANK1." + last + " \r\n"),
              std::string::npos);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TrendFileOpening, FewerThanOneFileShowsTheMessageOnceAndReportsTheMasterAlone) {
  // Each pair adds up to at least one (0 + 1, -1 + 2, -5 + 8 = 3), so headers do load and only the
  // value of nFiles itself causes the message. A sum of zero fails differently, as the next test
  // shows.
  const struct { int16_t nFiles, addOn; } cases[] = {{0, 1}, {-1, 2}, {-5, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nFiles);
    boxes.shown.clear();
    int count = c.nFiles + c.addOn;
    std::string path = dir.Write("FLOW.HST", HistoryBytes(c.nFiles, c.addOn, count));
    const OpenedTrend trend = Open(path, path);
    const std::string& report = trend.report;
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "This header file is corrupt. \"# Files\" is < 1");
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(trend.history->HstHeaderCount(), count) << "the headers were loaded";
    EXPECT_EQ(report, MasterHeaderReport(*trend.history->MasterHeader()));
    EXPECT_TRUE(trend.dataFiles.empty());
    EXPECT_EQ(Headings(report), std::vector<std::string>{"Master Header"});
  }
}

TEST_F(TrendFileOpening, ALoadFailureReachesTheCaller) {
  std::string path = dir.Write("FLOW.HST", HistoryBytes(0, 0, 0));
  BinaryFile file(path);
  try {
    (void)OpenTrendFile(path, file, boxes);
    FAIL() << "a history file without file headers loads no headers";
  } catch (const TrendError& e) {
    EXPECT_EQ(e.Number(), kErrSubscript);
  }
  // The failure arrives as an exception alone; showing it is left to the caller.
  EXPECT_TRUE(boxes.shown.empty());
}

// The data files of a history file are those of its nFiles that exist when it
// is opened, in file order; the names are taken literally.
TEST_F(TrendFileOpening, AHistoryFileHoldsItsPresentDataFiles) {
  const std::string data = trendwriter::DataHeaderBytes(TankData());
  // With nFiles at 4 only indexes 0 to 3 count, so .004 is left out although it exists. TANK1.001
  // is a decoy that would match if [1] were read as a wildcard set. The files are written out of
  // order so that the sorted result cannot come from creation order.
  for (const char* name :
       {"TANK[1].003", "TANK[1].000", "TANK[1].002", "TANK[1].004", "TANK1.001"}) {
    dir.Write(name, data);
  }
  // A folder bearing a data file's name must not count as that file, so index 1 stays absent.
  std::filesystem::create_directory(dir.PathOf("TANK[1].001"));
  const std::string path = dir.Write("TANK[1].HST", HistoryBytes(4, 0, 4));
  const OpenedTrend trend = Open(path, path);
  std::vector<std::pair<std::string, int>> files;
  for (const TrendDataFile& f : trend.dataFiles) files.emplace_back(f.path, f.index);
  // The indexes keep their gap: 0, 2, 3 are positions in the history file, not in this list.
  EXPECT_EQ(files, (std::vector<std::pair<std::string, int>>{{dir.PathOf("TANK[1].000"), 0},
                                                             {dir.PathOf("TANK[1].002"), 2},
                                                             {dir.PathOf("TANK[1].003"), 3}}));
}

TEST_F(TrendFileOpening, UnknownDataVersionIsReportedAfterTheReadersMessage) {
  DataHeaderFields fields = TankData();
  fields.Version = 9;
  std::string path = dir.Write("TANK1.000", trendwriter::DataHeaderBytes(fields));
  const OpenedTrend trend = Open(path, path);
  const std::string& report = trend.report;
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(report, DataHeaderReport(*trend.data->header()));
  // With an unknown version the Start Time heading still appears but has no value beneath it.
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
         // Version 6 holds times as 64-bit ticks. Counted in 100-nanosecond units from 1601, this
         // value is about 8,556 years, which lands past the year 10,000.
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
      (void)OpenTrendFile(path, file, boxes);
      // A non-fatal failure is used so that the loading checks below still run.
      ADD_FAILURE() << "the report should have failed";
    } catch (const TrendError& e) {
      EXPECT_EQ(e.Number(), c.reportError);
    }
    OpenedTrend trend;
    // The same open file is read a second time, so loading must not depend on the position the
    // failed attempt left behind. The trend is declared outside the macro because the checks after
    // it need it.
    EXPECT_NO_THROW(trend = LoadTrendFile(path, file, boxes));
    ASSERT_TRUE(trend.data && trend.data->header());
    EXPECT_EQ(TrimAtNul(trend.data->header()->Title), "Tank 1 Level");
    EXPECT_EQ(trend.data->header()->Format, fields.Format);
    EXPECT_TRUE(trend.report.empty());
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "EngineFakes.h"
#include "ExportHistoryCsv.h"
#include "FileFaults.h"
#include "FileTools.h"
#include "TrendError.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

using enginefakes::MessageRecorder;
using enginefakes::TestProgress;
using trendwriter::DataHeaderFields;
using trendwriter::FileHeaderFields;
using trendwriter::MasterFields;

constexpr int64_t kStart = 1104660000;  // 2005-01-02 10:00:00
const std::string kColumns5 = "Time,Raw Value,Scaled Value,Description,State\r\n";

DataHeaderFields Periodic(int64_t start = kStart) {
  DataHeaderFields f;
  f.Version = 5;
  f.EngZero = 0;
  f.EngFull = 100;
  f.sEngUnits = "%";
  f.SamplePeriodRaw = 1000;
  f.StartTime = start;
  f.FilePointer = 1'000'000;
  return f;
}

// A data file whose header counts every one of its values as written: none
// uninitialized, none lost.
std::string DataFile(DataHeaderFields f, const std::vector<int16_t>& values) {
  f.FilePointer = static_cast<int32_t>(values.size());
  return trendwriter::DataHeaderBytes(f) + trendwriter::Samples2Bytes(values);
}

// Paths the export opened for reading, in order.
std::vector<std::string> opened;
void RecordOpen(const std::string& path) { opened.push_back(path); }

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileFaults::Reset();
    opened.clear();
    FileFaults::beforeOpen = RecordOpen;
    openBefore_ = OpenFileCount();
  }
  void TearDown() override { FileFaults::Reset(); }

  // Writes TREND.HST with nFiles data files announced (and AddOn more headers).
  void WriteHistory(int16_t nFiles, int16_t addOn = 0, int16_t version = 5) {
    MasterFields m;
    m.Version = version;
    m.nFiles = nFiles;
    m.AddOn = addOn;
    const int count = nFiles + addOn > 0 ? nFiles + addOn : 0;
    history_ = dir_.Write("TREND.HST",
                          trendwriter::HistoryFileBytes(m, std::vector<FileHeaderFields>(count)));
  }
  std::string CsvPath() const { return dir_.PathOf("TREND.csv"); }
  std::string Csv() const { return trendwriter::ReadFileBytes(CsvPath()); }
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Opens the history file and exports it to target (by default TREND.csv);
  // `opened` then lists what the export itself opened.
  ExportOutcome Run(const std::string& target = {}) {
    const OpenedTrend trend = LoadTrendFile(history_, messages_);
    opened.clear();
    ExportRequest request = ExportRequestOf(trend, target.empty() ? CsvPath() : target);
    request.report = report_;
    const ExportOutcome outcome = ExportHistoryCsv(request, bar_.window, messages_);
    EXPECT_EQ(OpenFileCount(), openBefore_) << "a file was left open";
    EXPECT_FALSE(bar_.window.Visible());
    return outcome;
  }
  // The single message of a failed export.
  void ExpectFailure(ExportOutcome outcome, const std::string& message) {
    EXPECT_EQ(outcome, ExportOutcome::Failed);
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{message});
    ASSERT_FALSE(messages_.shown.empty());
    EXPECT_EQ(messages_.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::None);
  }

  trendwriter::TempDir dir_;
  std::string history_;
  std::string report_ = "REPORT\r\nlast line";
  TestProgress bar_;
  MessageRecorder messages_;
  int openBefore_ = 0;
};

TEST_F(ExportTest, WholeTrendWithAMissingDataFile) {
  WriteHistory(3);
  dir_.Write("TREND.000", DataFile(Periodic(), {16000, 1}));
  // TREND.002 has lost its last three samples: its header counts five.
  DataHeaderFields lost = Periodic(kStart + 60);
  lost.FilePointer = 5;
  dir_.Write("TREND.002",
             trendwriter::DataHeaderBytes(lost) + trendwriter::Samples2Bytes({-32001, 32000}));

  EXPECT_EQ(Run(), ExportOutcome::Saved);
  EXPECT_EQ(Csv(), "REPORT\r\nlast line\r\n" + kColumns5 +
                       "01/02/2005 10:00:00.000 GMT,16000,50 %\r\n"
                       "01/02/2005 10:00:01.000 GMT,1,0.003125 %\r\n"
                       // the <NA> sample of TREND.002 is left out
                       "01/02/2005 10:01:01.000 GMT,32000,100 %\r\n");
  // The data files that add fewer samples than announced are named after
  // the path, a line each in file order.
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{
                                   "Saved data to: " + CsvPath() + "\n" + dir_.PathOf("TREND.001") +
                                   ": missing\n" + dir_.PathOf("TREND.002") +
                                   ": cut short: holds 2 of the 5 samples written into it"});
  EXPECT_EQ(opened, (std::vector<std::string>{dir_.PathOf("TREND.000"), dir_.PathOf("TREND.002")}));
  // The progress text counts the missing file: data file 1 of 3, then 3 of 3.
  std::vector<std::string> texts;
  for (const auto& u : bar_.window.updates) texts.push_back(u.line0);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Exporting data file 1/3", "Exporting data file 3/3"}));
  EXPECT_EQ(bar_.window.Percents(), (std::vector<int32_t>{0, 67}));
}

TEST_F(ExportTest, EveryAbsentDataFileIsNamedWhicheverArePresent) {
  // Each set of the four announced data files: the export reads those there
  // and names each of the others as missing, in file order.
  WriteHistory(4);
  for (int present = 0; present < 16; ++present) {
    SCOPED_TRACE(present);
    std::string expected = "Saved data to: " + CsvPath();
    std::vector<std::string> read;
    for (int j = 0; j < 4; ++j) {
      const std::string name = "TREND.00" + std::to_string(j);
      std::filesystem::remove(dir_.PathOf(name));
      if (present & (1 << j)) {
        dir_.Write(name, DataFile(Periodic(), {int16_t(j)}));
        read.push_back(dir_.PathOf(name));
      } else {
        expected += "\n" + dir_.PathOf(name) + ": missing";
      }
    }
    messages_.shown.clear();
    EXPECT_EQ(Run(), ExportOutcome::Saved);
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{expected});
    EXPECT_EQ(opened, read);
  }
}

TEST_F(ExportTest, ColumnLineFollowsTheMasterVersion) {
  for (int16_t version = 0; version <= 6; ++version) {
    SCOPED_TRACE(version);
    WriteHistory(1, 0, version);
    ASSERT_EQ(Run(), ExportOutcome::Saved);
    const std::string columns =
        (version == 4 || version == 6) ? "Time,Scaled Value,Description,State\r\n" : kColumns5;
    EXPECT_EQ(Csv(), "REPORT\r\nlast line\r\n" + columns);
  }
}

TEST_F(ExportTest, NoDataFileIsVisitedWithoutFiles) {
  // nFiles 0 or below: the added headers load, but name no data file.
  struct Case {
    int16_t nFiles, addOn;
  } cases[] = {{0, 1}, {-1, 3}, {1, 1}};
  dir_.Write("TREND.000", DataFile(Periodic(), {5}));
  dir_.Write("TREND.001", DataFile(Periodic(), {6}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nFiles);
    messages_.shown.clear();
    opened.clear();
    WriteHistory(c.nFiles, c.addOn);
    ASSERT_EQ(Run(), ExportOutcome::Saved);
    const std::string lines = c.nFiles == 1 ? "01/02/2005 10:00:00.000 GMT,5,0.015625 %\r\n" : "";
    EXPECT_EQ(Csv(), "REPORT\r\nlast line\r\n" + kColumns5 + lines);
    EXPECT_EQ(opened.size(), c.nFiles == 1 ? 1u : 0u);
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Saved data to: " + CsvPath()});
  }
}

TEST_F(ExportTest, DataFileNamesHaveAtLeastThreeDigits) {
  WriteHistory(1001);
  dir_.Write("TREND.007", DataFile(Periodic(), {7}));
  dir_.Write("TREND.1000", DataFile(Periodic(), {1000}));
  dir_.Write("TREND.7", DataFile(Periodic(), {-7}));  // not a name the export makes
  ASSERT_EQ(Run(), ExportOutcome::Saved);
  EXPECT_EQ(Csv(), "REPORT\r\nlast line\r\n" + kColumns5 +
                       "01/02/2005 10:00:00.000 GMT,7,0.021875 %\r\n"
                       "01/02/2005 10:00:00.000 GMT,1000,3.125 %\r\n");
}

TEST_F(ExportTest, ReportEndingInCrLfLeavesOneEmptyLine) {
  WriteHistory(1);
  report_ = "REPORT\r\n";
  ASSERT_EQ(Run(), ExportOutcome::Saved);
  EXPECT_EQ(Csv(), "REPORT\r\n\r\n" + kColumns5);
}

TEST_F(ExportTest, CancelDuringTheSecondOfThreeDataFiles) {
  WriteHistory(3);
  for (const char* name : {"TREND.000", "TREND.001", "TREND.002"}) {
    dir_.Write(name, DataFile(Periodic(), std::vector<int16_t>(3000, 1)));
  }
  // Updates: file 1 opens (0) and reaches 1,000 / 2,000 / 3,000; file 2 opens
  // (4) and is cancelled at its sample 1,000 (5).
  bar_.window.CancelAtUpdate(5);
  EXPECT_EQ(Run(), ExportOutcome::Cancelled);
  EXPECT_EQ(opened, (std::vector<std::string>{dir_.PathOf("TREND.000"), dir_.PathOf("TREND.001")}));
  EXPECT_TRUE(messages_.shown.empty());
  const std::string csv = Csv();
  std::size_t lines = 0;
  for (std::size_t p = csv.find("\r\n"); p != std::string::npos; p = csv.find("\r\n", p + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u + 1u + 3000u + 999u);  // report, column line, file 1, part of file 2
  EXPECT_TRUE(csv.ends_with("\r\n01/02/2005 10:16:38.000 GMT,1,0.003125 %\r\n"));
}

TEST_F(ExportTest, ListingTroublesAffectOneDataFileOnly) {
  WriteHistory(3);
  DataHeaderFields unknownType = Periodic();
  unknownType.HistoryType = 2;
  // A Format the mask rejects and an end time beyond 9999 would stop the
  // header report, but not the export of the samples.
  DataHeaderFields badReport = Periodic();
  badReport.Format = 0x0502;
  DataHeaderFields wide = Periodic();
  wide.Version = 6;
  wide.StartTime = (kStart + 11644473600LL) * 10'000'000;
  wide.EndTime = 2'700'000'000'000'000'000LL;
  wide.FilePointer = 1;
  dir_.Write("TREND.000", DataFile(unknownType, {1, 2}));
  dir_.Write("TREND.001", DataFile(badReport, {3}));
  dir_.Write("TREND.002", trendwriter::DataHeaderBytes(wide) + trendwriter::Samples8Bytes({12.5}));
  for (const char* name : {"TREND.001", "TREND.002"}) {
    BinaryFile f(dir_.PathOf(name));
    EXPECT_THROW((void)OpenTrendFile(dir_.PathOf(name), f, messages_), TrendError) << name;
  }
  opened.clear();
  ASSERT_EQ(Run(), ExportOutcome::Saved);
  EXPECT_EQ(Csv(), "REPORT\r\nlast line\r\n" + kColumns5 +
                       "01/02/2005 10:00:00.000 GMT,3,0.009375 %\r\n"
                       "01/02/2005 10:00:00.000 GMT,12.5\r\n");
  EXPECT_EQ(messages_.Texts(),
            (std::vector<std::string>{"Unknown history type:2", "Saved data to: " + CsvPath()}));
}

// The export writes the trend as it was opened: the history file is not read
// again, so one removed since is no failure.
TEST_F(ExportTest, TheHistoryFileIsNotReadAgain) {
  WriteHistory(1);
  dir_.Write("TREND.000", DataFile(Periodic(), {5}));
  const OpenedTrend trend = LoadTrendFile(history_, messages_);
  std::remove(history_.c_str());
  opened.clear();
  ExportRequest request = ExportRequestOf(trend, CsvPath());
  request.report = report_;
  EXPECT_EQ(ExportHistoryCsv(request, bar_.window, messages_), ExportOutcome::Saved);
  EXPECT_EQ(opened, std::vector<std::string>{dir_.PathOf("TREND.000")});
  EXPECT_EQ(Csv(),
            "REPORT\r\nlast line\r\n" + kColumns5 + "01/02/2005 10:00:00.000 GMT,5,0.015625 %\r\n");
}

TEST_F(ExportTest, DataFileThatCannotBeOpened) {
  WriteHistory(2);
  dir_.Write("TREND.000", DataFile(Periodic(), {1}));
  dir_.Write("TREND.001", DataFile(Periodic(), {2}));
  // Another program takes TREND.001 away between the existence test and the open.
  FileFaults::beforeOpen = [](const std::string& path) {
    opened.push_back(path);
    if (path.ends_with(".001")) std::remove(path.c_str());
  };
  ExpectFailure(Run(), ErrorMessage(53) + ": " + dir_.PathOf("TREND.001"));
  // A failed export is given up whole: no CSV with part of the trend, and no
  // temporary file beside it.
  EXPECT_FALSE(RegularFileExists(CsvPath()));
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"TREND.000", "TREND.HST"}));
}

TEST_F(ExportTest, CsvFileThatCannotBeCreated) {
  WriteHistory(1);
  const ExportOutcome outcome = Run(dir_.PathOf("no/such/folder/T.csv"));
  EXPECT_EQ(outcome, ExportOutcome::Failed);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_TRUE(messages_.shown[0].text.starts_with("Error #"));
  EXPECT_EQ(messages_.shown[0].text.find("Saved"), std::string::npos);
}

// Another program cuts a data file short while the export reads it: the
// export fails naming the file, leaves no CSV of its own, keeps an old one,
// and invents no zero samples for what went missing.
TEST_F(ExportTest, ADataFileCutShortWhileReadEndsTheExport) {
  static std::string victim;
  WriteHistory(1);
  victim = dir_.Write("TREND.000", DataFile(Periodic(), std::vector<int16_t>(40000, 1)));
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "over an old CSV" : "no CSV yet");
    dir_.Write("TREND.000", DataFile(Periodic(), std::vector<int16_t>(40000, 1)));
    if (old) dir_.Write("TREND.csv", "the last export");
    messages_.shown.clear();
    FileFaults::beforeRead = [](const std::string& path, int64_t offset) {
      if (path == victim && offset > 50'000) std::filesystem::resize_file(path, 50'000);
    };
    ExpectFailure(Run(), "Error #57 Device I/O error: " + victim + " changed while it was read");
    FileFaults::beforeRead = nullptr;
    EXPECT_EQ(FolderNames(), old ? (std::vector<std::string>{"TREND.000", "TREND.HST", "TREND.csv"})
                                 : (std::vector<std::string>{"TREND.000", "TREND.HST"}));
    if (old) {
      EXPECT_EQ(Csv(), "the last export");
    }
  }
}

TEST_F(ExportTest, WriteThatFailsWithAFullDisk) {
  WriteHistory(2);
  dir_.Write("TREND.000", DataFile(Periodic(), std::vector<int16_t>(30000, 1)));
  dir_.Write("TREND.001", DataFile(Periodic(), {2}));
  // Fails in the middle of the first data file's lines, and, with a small
  // trend, only when the CSV file is written out at the end. The CSV that
  // stood there before is kept as it was.
  dir_.Write("TREND.csv", "the last export");
  for (int64_t after : {int64_t{500'000}, int64_t{60}}) {
    SCOPED_TRACE(after);
    messages_.shown.clear();
    opened.clear();
    FileFaults::failWriteAfterBytes = after;
    if (after == 60) WriteHistory(0, 1);
    ExpectFailure(Run(), ErrorMessage(61) + ": " + CsvPath());
    EXPECT_EQ(Csv(), "the last export");
    EXPECT_EQ(FolderNames(),
              (std::vector<std::string>{"TREND.000", "TREND.001", "TREND.HST", "TREND.csv"}));
  }
}

}  // namespace

// Reads and writes that fail part-way, files that vanish between the existence
// test and the open, and output places that cannot be written, even as root:
// each ends in its numbered "Error #" message, never in "Saved data to: ",
// and every file that was opened is closed again.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "FileFaults.h"
#include "TrendSeeds.h"

namespace {

using trendfuzz::RunResult;

bool Shows(const RunResult& r, const std::string& text) {
  return std::find(r.messages.begin(), r.messages.end(), text) != r.messages.end();
}

// A trend of two data files of 1,000 samples each: the history file is 752
// bytes long and each data file 2,272, so a fault at byte 1,500 hits only the
// samples of a data file.
class IoFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = trendfuzz::JoinTrendInput({trendseeds::HistoryBytes(5, 2, 0),
                                        trendseeds::DataFileBytes(5, false, 1000),
                                        trendseeds::DataFileBytes(5, false, 1000)});
  }
  void TearDown() override { FileFaults::Reset(); }

  RunResult Export(const std::string& csvPath = {}) {
    return trendfuzz::CheckTrendInput(dir_, input_, nullptr, csvPath);
  }
  std::string CsvPath() const { return dir_.PathOf("TREND.csv"); }

  // The failure's message names the file it concerns.
  void ExpectFailedWith(const RunResult& r, int number, const std::string& file) {
    EXPECT_TRUE(r.Clean()) << r.Describe();
    EXPECT_EQ(r.outcome, ExportOutcome::Failed);
    EXPECT_TRUE(Shows(r, ErrorMessage(number) + ": " + file))
        << "messages: " << ::testing::PrintToString(r.messages);
  }

  trendwriter::TempDir dir_;
  std::string input_;
};

TEST_F(IoFaults, AReadThatFailsAtAChosenByteEndsTheExportWithItsError) {
  struct Case {
    int64_t offset;
    int err;
    const char* file;
    const char* where;
  };
  const Case cases[] = {
      {0, EIO, "TREND.HST", "the master header"},
      {150, EIO, "TREND.HST", "the file count"},
      {300, EIO, "TREND.HST", "the first file header"},
      {740, EIO, "TREND.HST", "the last file header"},
      {1500, EIO, "TREND.000", "the samples of the first data file"},
      {1500, ESTALE, "TREND.000", "the samples, on a share that went away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    FileFaults::failReadAtOffset = c.offset;
    FileFaults::readErrno = c.err;
    ExpectFailedWith(Export(), kErrDeviceIO, dir_.PathOf(c.file));
  }
}

TEST_F(IoFaults, AReadFaultWhileListingLeavesTheListVisibleAndTheFileClosed) {
  const std::string path = dir_.PathOf("TREND.000");
  trendwriter::WriteFileBytes(path, trendseeds::DataFileBytes(5, false, 1000));
  FileFaults::failReadAtOffset = 1500;
  const RunResult r = trendfuzz::CheckDataFile(path, dir_.PathOf("lines.csv"));
  EXPECT_TRUE(r.Clean()) << r.Describe();
  EXPECT_EQ(r.reportError, 0) << "the header lies before the fault";
  ASSERT_EQ(r.pages.size(), 2u);
  for (const trendfuzz::PageResult& page : r.pages) EXPECT_FALSE(page.returned);
  EXPECT_EQ(r.errors, (std::vector<int>{kErrDeviceIO, kErrDeviceIO, kErrDeviceIO}));
}

TEST_F(IoFaults, AWriteThatFailsAtAChosenByteIsNeverTakenForASave) {
  const RunResult clean = Export();
  ASSERT_TRUE(clean.Clean()) << clean.Describe();
  ASSERT_EQ(clean.outcome, ExportOutcome::Saved);
  const int64_t total = static_cast<int64_t>(trendwriter::ReadFileBytes(CsvPath()).size());
  ASSERT_GT(total, 2 * 1000 * 30) << "every valid sample of both data files is a line";

  struct Case {
    int64_t after;
    int err;
    int number;
  };
  const Case cases[] = {
      {0, ENOSPC, kErrDiskFull},         {1, ENOSPC, kErrDiskFull},
      {100, ENOSPC, kErrDiskFull},       {total / 2, ENOSPC, kErrDiskFull},
      {total - 1, ENOSPC, kErrDiskFull}, {total / 2, EIO, kErrDeviceIO},
      {total - 1, EDQUOT, kErrDiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("fails after " + std::to_string(c.after) + " of " + std::to_string(total) +
                 " bytes, errno " + std::to_string(c.err));
    FileFaults::failWriteAfterBytes = c.after;
    FileFaults::writeErrno = c.err;
    ExpectFailedWith(Export(), c.number, CsvPath());
  }

  // Room for exactly the whole file is enough.
  FileFaults::failWriteAfterBytes = total;
  FileFaults::writeErrno = ENOSPC;
  const RunResult exact = Export();
  EXPECT_TRUE(exact.Clean()) << exact.Describe();
  EXPECT_EQ(exact.outcome, ExportOutcome::Saved);
  EXPECT_EQ(static_cast<int64_t>(trendwriter::ReadFileBytes(CsvPath()).size()), total);
}

// /dev/full itself is refused as an export's target (it is a device), so the
// CSV lines of a data file are written straight to it.
// However an export ends, no temporary file is left beside its CSV (the check
// runs leave only TREND.csv), with an unnamed file and with a hidden temporary
// name alike; a failed export leaves no CSV, and a cancelled one keeps its
// lines under the CSV's name.
TEST_F(IoFaults, NoEndingOfAnExportLeavesATemporaryFile) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "hidden temporary name" : "unnamed file");
    FileFaults::namedTemporary = named;
    FileFaults::failReadAtOffset = 1500;
    ExpectFailedWith(Export(), kErrDeviceIO, dir_.PathOf("TREND.000"));
    EXPECT_FALSE(std::filesystem::exists(CsvPath()));
    FileFaults::failReadAtOffset = -1;

    FileFaults::failWriteAfterBytes = 5000;
    ExpectFailedWith(Export(), kErrDiskFull, CsvPath());
    EXPECT_FALSE(std::filesystem::exists(CsvPath()));
    FileFaults::failWriteAfterBytes = -1;

    trendfuzz::WatchingProgress cancelling;
    cancelling.onUpdate = [&cancelling] { cancelling.PressCancel(); };
    const RunResult cancelled = trendfuzz::CheckTrendInput(dir_, input_, &cancelling);
    EXPECT_TRUE(cancelled.Clean()) << cancelled.Describe();
    EXPECT_EQ(cancelled.outcome, ExportOutcome::Cancelled);
    const std::string kept = trendwriter::ReadFileBytes(CsvPath());
    EXPECT_NE(kept.find("Time,Raw Value,Scaled Value,Description,State\r\n"), std::string::npos);
  }
}

TEST_F(IoFaults, ARealFullDiskIsReported) {
  const std::string path = dir_.PathOf("TREND.000");
  trendwriter::WriteFileBytes(path, trendseeds::DataFileBytes(5, false, 1000));
  const RunResult r = trendfuzz::CheckDataFile(path, "/dev/full");
  EXPECT_TRUE(r.Clean()) << r.Describe();
  EXPECT_EQ(r.errors, (std::vector<int>{kErrDiskFull}));
}

// What another program may do to a trend file between the export's existence
// test and its open.
TEST_F(IoFaults, ATrendFileTakenAwayBeforeItIsOpenedIsReported) {
  struct Case {
    const char* name;
    bool intoFolder;  // replaced by a folder instead of removed
    int number;
  };
  const Case cases[] = {
      {"TREND.001", false, kErrFileNotFound},
      {"TREND.000", true, kErrPathFileAccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static std::string victim;
    static bool intoFolder;
    static int opened;
    victim = dir_.PathOf(c.name);
    intoFolder = c.intoFolder;
    opened = 0;
    FileFaults::beforeOpen = [](const std::string& path) {
      if (path != victim) return;
      ++opened;
      std::filesystem::remove(path);
      if (intoFolder) std::filesystem::create_directory(path);
    };
    const std::vector<trendfuzz::TrendFile> files = trendfuzz::LayOutTrend(dir_, input_);
    const RunResult r = trendfuzz::CheckTrendExport(files[0].path, CsvPath());
    FileFaults::beforeOpen = nullptr;
    EXPECT_EQ(opened, 1);
    ExpectFailedWith(r, c.number, victim);
  }
}

TEST_F(IoFaults, AHistoryFileThatCannotBeOpenedIsReported) {
  trendwriter::TempDir other;
  std::filesystem::create_directory(other.PathOf("FOLDER.HST"));
  struct Case {
    std::string hst;
    int number;
  };
  const Case cases[] = {
      {other.PathOf("MISSING.HST"), kErrFileNotFound},
      {other.PathOf("FOLDER.HST"), kErrPathFileAccess},
      {other.PathOf("NOFOLDER/TREND.HST"), kErrFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hst);
    const RunResult r = trendfuzz::CheckTrendExport(c.hst, other.PathOf("TREND.csv"));
    EXPECT_TRUE(r.Clean()) << r.Describe();
    EXPECT_EQ(r.reportError, c.number);
    EXPECT_EQ(r.outcome, ExportOutcome::Failed);
    EXPECT_TRUE(Shows(r, ErrorMessage(c.number) + ": " + c.hst))
        << "messages: " << ::testing::PrintToString(r.messages);
    EXPECT_FALSE(std::filesystem::exists(other.PathOf("TREND.csv")));
  }
}

// Places where even root cannot create the CSV file. (A folder, a pipe or a
// device at the path is refused before anything is opened: see the output
// targets of the command-line tests.)
TEST_F(IoFaults, AnOutputPlaceThatCannotBeWrittenIsReported) {
  trendwriter::TempDir out;
  trendwriter::WriteFileBytes(out.PathOf("plain"), "a regular file");
  struct Case {
    std::string csv;
    int number;
    const char* why;
  };
  const Case cases[] = {
      {out.PathOf("plain/TREND.csv"), kErrPathFileAccess, "the folder is a regular file"},
      {out.PathOf("missing/TREND.csv"), kErrFileNotFound, "the folder does not exist"},
      {"/proc/korvane-robustness.csv", kErrFileNotFound, "proc takes no new files"},
      {"/sys/korvane-robustness.csv", kErrPermissionDenied, "sysfs refuses even root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ExpectFailedWith(Export(c.csv), c.number, c.csv);
  }
}

}  // namespace

// Headers whose numbers are absurd: a history file announcing 32,767 file
// headers, data files of several gigabytes (sparse, so their samples read as
// zero), sample periods and event-number spans that do not fit 32 bits, times
// beyond 64 bits. Each ends in its numbered error or in work bounded by one
// page or by the file's length.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

#include "MessageRecorder.h"
#include "TrendSeeds.h"

namespace {

using trendfuzz::RunResult;

constexpr int64_t kGiB = int64_t{1} << 30;

bool Shows(const RunResult& r, const std::string& text) {
  return std::find(r.messages.begin(), r.messages.end(), text) != r.messages.end();
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

std::string MasterOnly(int nFiles, int addOn) {
  trendwriter::MasterFields m;
  m.Version = 5;
  m.nFiles = static_cast<int16_t>(nFiles);
  m.AddOn = static_cast<int16_t>(addOn);
  return trendwriter::MasterHeaderBytes(m);
}

TEST(AbsurdHeaders, AHistoryFileAnnouncing32767FileHeadersIsReadAsFarAsItSays) {
  trendwriter::TempDir dir;
  // 176 bytes announce 32,767 headers of 288 bytes: every one of them reads
  // past the end, as zeros.
  const std::string hst = MasterOnly(32767, 0);
  const RunResult alone = trendfuzz::CheckHistoryInput(dir, hst);
  ASSERT_TRUE(alone.Clean()) << alone.Describe();
  EXPECT_EQ(alone.reportError, 0);
  EXPECT_EQ(CountOf(alone.report, "\r\nFile Header "), 32767u);
  EXPECT_NE(alone.report.find("\r\nFile Header 32766\r\n"), std::string::npos);

  // The export looks for 32,767 data files and finds the one there is.
  const std::string data = trendseeds::DataFileBytes(5, false, 4);
  const RunResult exported =
      trendfuzz::CheckTrendInput(dir, trendfuzz::JoinTrendInput({hst, data}));
  ASSERT_TRUE(exported.Clean()) << exported.Describe();
  EXPECT_EQ(exported.outcome, ExportOutcome::Saved);
  const std::string csv = trendwriter::ReadFileBytes(dir.PathOf("TREND.csv"));
  EXPECT_EQ(CountOf(csv, "01/01/2005 "), 3u) << "the three written samples of TREND.000";
}

TEST(AbsurdHeaders, HeaderCountsOutside16BitsOrBelowOneAreNumberedErrors) {
  trendwriter::TempDir dir;
  struct Case {
    int nFiles, addOn, number;
  };
  const Case cases[] = {
      {32767, 1, kErrOverflow},  {1, 32767, kErrOverflow}, {-32768, -1, kErrOverflow},
      {-32768, 0, kErrOverflow}, {0, 0, kErrSubscript},    {-1, 0, kErrSubscript},
      {-3, 2, kErrSubscript},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("nFiles " + std::to_string(c.nFiles) + ", AddOn " + std::to_string(c.addOn));
    const RunResult alone = trendfuzz::CheckHistoryInput(dir, MasterOnly(c.nFiles, c.addOn));
    EXPECT_TRUE(alone.Clean()) << alone.Describe();
    EXPECT_EQ(alone.reportError, c.number);

    const RunResult exported = trendfuzz::CheckTrendInput(dir, MasterOnly(c.nFiles, c.addOn));
    EXPECT_TRUE(exported.Clean()) << exported.Describe();
    EXPECT_EQ(exported.outcome, ExportOutcome::Failed);
    // The trend does not open, and its failure names the history file.
    EXPECT_TRUE(Shows(exported, ErrorMessage(c.number) + ": " + dir.PathOf("TREND.HST")))
        << ::testing::PrintToString(exported.messages);
  }
}

// A data file header followed by a hole up to `length` bytes.
std::string WriteSparse(const trendwriter::TempDir& dir, int64_t length) {
  const std::string path = dir.PathOf("TREND.000");
  trendwriter::WriteFileBytes(path,
                              trendwriter::DataHeaderBytes(trendseeds::DataFields(5, false, 10)));
  EXPECT_EQ(::truncate(path.c_str(), length), 0);
  return path;
}

TEST(AbsurdHeaders, ASparseDataFileOfGigabytesListsOnePageOrIsTooLongForItsHeader) {
  trendwriter::TempDir dir;
  struct Case {
    int64_t length;
    bool fits;  // FileSize holds the length in 32 bits
  };
  const Case cases[] = {
      {std::numeric_limits<int32_t>::max(), true},
      {int64_t{1} << 31, false},
      {3 * kGiB, false},
      {5 * kGiB + 272, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    const std::string path = WriteSparse(dir, c.length);
    RunResult r;
    {
      testsupport::MessageRecorder boxes;
      ProgressWindowBase progress;
      trendfuzz::OpenFilesGuard guard;
      trendfuzz::ReportStage(r, path, boxes);
      trendfuzz::ListPage(r, path, 1, false, false, progress, boxes);
      trendfuzz::ListPage(r, path, -1, false, false, progress, boxes);
      guard.Check(r, "after the sparse file");
    }
    ASSERT_TRUE(r.Clean()) << r.Describe();
    ASSERT_EQ(r.pages.size(), 2u);
    if (c.fits) {
      EXPECT_EQ(r.reportError, 0);
      const int32_t count = (std::numeric_limits<int32_t>::max() - 272) / 2 + 1;  // 1073741688
      for (const trendfuzz::PageResult& page : r.pages) {
        ASSERT_TRUE(page.returned);
        EXPECT_EQ(page.listed.Value, count);
        EXPECT_EQ(page.lines, page.requested == 1 ? kPageSize : (count - 1) % kPageSize + 1);
      }
      EXPECT_EQ(r.pages[1].start, count - (count - 1) % kPageSize);
    } else {
      EXPECT_EQ(r.reportError, kErrOverflow);
      EXPECT_EQ(r.errors, (std::vector<int>{kErrOverflow, kErrOverflow, kErrOverflow}));
    }
  }
}

// The export reads a data file whole: for the longest file a header can
// describe that is 2 GiB of records and a billion samples. Too slow for every
// run; run it with --gtest_also_run_disabled_tests to measure it.
TEST(AbsurdHeaders, DISABLED_TheLongestDataFileIsExportedWhole) {
  trendwriter::TempDir dir;
  const std::string path = WriteSparse(dir, std::numeric_limits<int32_t>::max());
  const RunResult r = trendfuzz::CheckDataFile(path, dir.PathOf("lines.csv"));
  EXPECT_TRUE(r.Clean()) << r.Describe();
  EXPECT_TRUE(r.errors.empty()) << ::testing::PrintToString(r.errors);
}

TEST(AbsurdHeaders, PeriodsSpansAndTimesBeyondTheirRangeAreOverflowErrors) {
  trendwriter::TempDir dir;
  constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* what;
    int version;
    bool event;
    int32_t period;
    int64_t startEvNo, endEvNo, startTime;
  };
  const Case cases[] = {
      {"a period in seconds of more than 2^31 ms", 1, false, 2147484, 0, 0, 1104537600},
      {"a negative period in seconds beyond -2^31 ms", 0, false, -2147484, 0, 0, 1104537600},
      {"a 32-bit event span of 2^32 - 1", 5, true, 1500, kMin32, kMax32, 1104537600},
      {"a 64-bit event span of 2^64 - 1", 6, true, 1500, kMin64, kMax64, 0},
      {"a 64-bit event span just past 2^31", 4, true, 1500, -1, kMax32, 0},
      {"a start time at the end of 64 bits", 6, false, 1500, 0, 0, kMax64 - 10},
      {"a start time at the start of 64 bits", 4, false, -1500, 0, 0, kMin64 + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trendwriter::DataHeaderFields f = trendseeds::DataFields(c.version, c.event, 7);
    f.SamplePeriodRaw = c.period;
    f.StartEvNo = c.startEvNo;
    f.EndEvNo = c.endEvNo;
    f.StartTime = c.startTime;
    const std::string data =
        trendwriter::DataHeaderBytes(f) + trendseeds::SampleBytes(c.version, c.event, 7);

    const RunResult alone = trendfuzz::CheckDataInput(dir, data);
    EXPECT_TRUE(alone.Clean()) << alone.Describe();
    ASSERT_EQ(alone.pages.size(), 2u);
    EXPECT_FALSE(alone.pages[0].returned);
    EXPECT_FALSE(alone.pages[1].returned);
    EXPECT_EQ(alone.errors.back(), kErrOverflow) << ::testing::PrintToString(alone.errors);

    const RunResult exported = trendfuzz::CheckTrendInput(
        dir, trendfuzz::JoinTrendInput({trendseeds::HistoryBytes(c.version, 1, 0, c.event), data}));
    EXPECT_TRUE(exported.Clean()) << exported.Describe();
    EXPECT_EQ(exported.outcome, ExportOutcome::Failed);
    EXPECT_TRUE(Shows(exported, ErrorMessage(kErrOverflow)))
        << ::testing::PrintToString(exported.messages);
  }
}

}  // namespace

// The export on several threads against the export on one: the same CSV
// bytes and progress for every record kind, with and without Hide Invalid,
// and the same endings after a Cancel, a read error or an allocation failure
// in a worker.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "CsvText.h"
#include "DataFileCsv.h"
#include "EngineFakes.h"
#include "ExportHistoryCsv.h"
#include "FileFaults.h"
#include "ListSamples.h"
#include "ParallelExport.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "TrendError.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

using enginefakes::MessageRecorder;
using enginefakes::RecordingList;
using enginefakes::TestProgress;
using testsupport::ExpectSameText;
using trendwriter::DataHeaderFields;

constexpr int64_t kMidnight = 1104624000;  // 2005-01-02 00:00:00
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kMidnightTicks = (kMidnight + 11644473600LL) * kTicksPerSecond;
constexpr int32_t kThreadCounts[] = {2, 3, 8};

enum Kind { kPeriodic2, kPeriodic8, kEvent12, kEvent16 };
constexpr Kind kKinds[] = {kPeriodic2, kPeriodic8, kEvent12, kEvent16};

// A data file of `kind` with `count` samples, of which those from `valid` + 1
// on lie beyond the file pointer or the event limit; marks (NA, GATED) are
// strewn among the values, and the times cross midnight.
// `adjust` may change the header's fields (the scaling, the units).
std::string KindFile(Kind kind, int32_t count, int32_t valid,
                     const std::function<void(DataHeaderFields&)>& adjust = {}) {
  std::mt19937_64 rng(7 + kind);
  auto mark = [&](int32_t i) { return i % 97 == 5 ? 1 : i % 101 == 7 ? 2 : 0; };
  DataHeaderFields f;
  f.Version = (kind == kPeriodic8 || kind == kEvent16) ? 6 : 5;
  f.HistoryType = (kind == kEvent12 || kind == kEvent16) ? 4 : 0;
  f.EngZero = kind == kPeriodic2 ? -50 : 0;
  f.EngFull = kind == kPeriodic2 ? 150 : 10;
  f.sEngUnits = "[m]";
  f.SamplePeriodRaw = 250;
  f.StartTime = f.Version == 6 ? kMidnightTicks - 3 * kTicksPerSecond : kMidnight - 3;
  f.FilePointer = valid;
  f.StartEvNo = 100;
  f.EndEvNo = 100 + valid;
  if (adjust) adjust(f);
  std::string header = trendwriter::DataHeaderBytes(f);
  switch (kind) {
    case kPeriodic2: {
      std::vector<int16_t> v(count);
      for (int32_t i = 0; i < count; ++i) {
        v[i] = mark(i) ? static_cast<int16_t>(-32000 - mark(i)) : static_cast<int16_t>(rng());
      }
      return header + trendwriter::Samples2Bytes(v);
    }
    case kPeriodic8: {
      std::vector<double> v(count);
      for (int32_t i = 0; i < count; ++i) {
        v[i] = mark(i) == 1   ? trendwriter::DoubleFromBits(trendwriter::kNaBits)
               : mark(i) == 2 ? trendwriter::DoubleFromBits(trendwriter::kGatedBits)
                              : static_cast<double>(static_cast<int32_t>(rng())) / 64.0;
      }
      return header + trendwriter::Samples8Bytes(v);
    }
    case kEvent12: {
      std::vector<EventSample12> v(count);
      auto s = static_cast<int32_t>(kMidnight - 1000);
      for (int32_t i = 0; i < count; ++i) {
        s += static_cast<int32_t>(rng() % 3);
        v[i] = {mark(i) ? -32000 - mark(i) : static_cast<int32_t>(rng() % 200'000) - 100'000, s,
                static_cast<int32_t>(rng() % 1000)};
      }
      return header + trendwriter::Events12Bytes(v);
    }
    case kEvent16: {
      std::vector<EventSample16> v(count);
      int64_t t = kMidnightTicks - 1000 * kTicksPerSecond;
      for (int32_t i = 0; i < count; ++i) {
        t += static_cast<int64_t>(rng() % 30'000'000);
        v[i] = {mark(i) == 1   ? trendwriter::DoubleFromBits(trendwriter::kNaBits)
                : mark(i) == 2 ? trendwriter::DoubleFromBits(trendwriter::kGatedBits)
                               : static_cast<double>(static_cast<int32_t>(rng())) / 8.0,
                t};
      }
      return header + trendwriter::Events16Bytes(v);
    }
  }
  return header;
}

struct Written {
  ListResult result{};
  std::string csv;
  std::vector<int32_t> percents;
};

class ExportThreads : public ::testing::Test {
 protected:
  void TearDown() override {
    FileFaults::Reset();
    PieceFaults::Reset();
  }

  // Exports the data file at path as data file 2 of 3.
  Written ExportFile(const std::string& path, bool hide, int32_t threads) {
    Written w;
    TestProgress bar;
    MessageRecorder messages;
    const std::string csvPath = dir_.PathOf("out.csv");
    {
      BinaryFile data(path);
      const std::shared_ptr<clsDataFile> loaded = LoadTrendFile(path, data, messages).data;
      TextFile csv(csvPath);
      w.result = ExportDataFileCsv(loaded, data, csv, 3, 2, hide, bar.window, messages, threads);
      csv.Close();
    }
    w.csv = trendwriter::ReadFileBytes(csvPath);
    w.percents = bar.window.Percents();
    return w;
  }

  // The CSV form of every list page's lines: list mode reads whole pages and
  // makes its lines without the export's pieces.
  std::string ListedAsCsv(const std::string& path, int32_t count, bool hide) {
    TestProgress bar;
    MessageRecorder messages;
    BinaryFile data(path);
    const std::shared_ptr<clsDataFile> loaded = LoadTrendFile(path, data, messages).data;
    std::string csv;
    for (int32_t start = 1; start <= count; start += kPageSize) {
      RecordingList list;
      int32_t pageStart = start;
      ListSamples(loaded, list, pageStart, data, hide, bar.window, messages);
      for (const std::string& line : list.lines) {
        if (line == "No valid samples to display") continue;
        AppendCsvLineText(csv, std::string_view(line).substr(line.find(". ") + 2));
        csv += "\r\n";
      }
    }
    return csv;
  }

  trendwriter::TempDir dir_;
};

TEST_F(ExportThreads, SameBytesForEveryRecordKindAndThreadCount) {
  // Files smaller than one piece, exactly one, one sample more, and several
  // pieces with a remainder (and more than one list page).
  const int32_t counts[] = {0, 1, 999, 16'000, 16'001, 3 * 16'000 + 1'234};
  for (Kind kind : kKinds) {
    for (int32_t count : counts) {
      const std::string path = dir_.Write("T.001", KindFile(kind, count, count - count / 10));
      for (bool hide : {true, false}) {
        SCOPED_TRACE("kind " + std::to_string(kind) + ", count " + std::to_string(count) +
                     (hide ? ", hiding invalid" : ""));
        const Written single = ExportFile(path, hide, 1);
        EXPECT_EQ(single.result.Value, count);
        EXPECT_EQ(single.result.Ending, ListEnding::Completed);
        ExpectSameText(single.csv, ListedAsCsv(path, count, hide));
        for (int32_t threads : kThreadCounts) {
          SCOPED_TRACE(threads);
          const Written w = ExportFile(path, hide, threads);
          EXPECT_EQ(w.result.Value, single.result.Value);
          EXPECT_EQ(w.result.Ending, ListEnding::Completed);
          ExpectSameText(w.csv, single.csv);
          EXPECT_EQ(w.percents, single.percents);
        }
      }
    }
  }
}

// A whole trend of three data files through the export, on one thread and on
// several.
class ExportTrendThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    trendwriter::MasterFields m;
    m.nFiles = 3;
    history_ = dir_.Write("TREND.HST", trendwriter::HistoryFileBytes(
                                           m, std::vector<trendwriter::FileHeaderFields>(3)));
    dir_.Write("TREND.000", KindFile(kEvent12, 40'000, 39'000));
    dir_.Write("TREND.001", KindFile(kPeriodic2, 50'000, 50'000));
    dir_.Write("TREND.002", KindFile(kEvent12, 3'000, 3'000));
  }
  void TearDown() override {
    FileFaults::Reset();
    PieceFaults::Reset();
  }

  struct Run {
    ExportOutcome outcome;
    bool written;
    std::string csv;
    std::vector<std::string> messages;
    std::vector<int32_t> percents;
  };
  Run Export(int32_t threads, std::size_t cancelAt = SIZE_MAX) {
    TestProgress bar;
    MessageRecorder messages;
    if (cancelAt != SIZE_MAX) bar.window.CancelAtUpdate(cancelAt);
    const std::string csvPath = dir_.PathOf("TREND.csv");
    // Each run starts with no CSV: a cancel over an old one would keep it.
    std::filesystem::remove(csvPath);
    Run r;
    OpenedTrend trend = LoadTrendFile(history_, messages);
    trend.report = "REPORT";
    r.outcome = ExportHistoryCsv(
        ExportRequestOf(trend, csvPath, ReplaceRule::ReplaceAgreed, threads), bar.window, messages);
    // A failed export leaves no CSV behind.
    r.written = std::filesystem::exists(csvPath);
    if (r.written) r.csv = trendwriter::ReadFileBytes(csvPath);
    r.messages = messages.Texts();
    r.percents = bar.window.Percents();
    return r;
  }

  trendwriter::TempDir dir_;
  std::string history_;
};

TEST_F(ExportTrendThreads, CancelInTheMiddleKeepsTheLinesBeforeIt) {
  const Run whole = Export(1);
  ASSERT_EQ(whole.outcome, ExportOutcome::Saved);
  // Updates: TREND.000 opens (0) and reaches 1,000 ... 40,000 (1-40);
  // TREND.001 opens (41); its sample 37,000 is update 41 + 37 = 78.
  for (std::size_t at : {std::size_t{17}, std::size_t{78}}) {
    for (int32_t threads : kThreadCounts) {
      SCOPED_TRACE("update " + std::to_string(at) + ", threads " + std::to_string(threads));
      const Run one = Export(1, at);
      const Run many = Export(threads, at);
      EXPECT_EQ(many.outcome, ExportOutcome::Cancelled);
      EXPECT_TRUE(many.messages.empty());
      ExpectSameText(many.csv, one.csv);
      EXPECT_TRUE(many.csv.ends_with("\r\n"));
      EXPECT_EQ(whole.csv.compare(0, many.csv.size(), many.csv), 0)
          << "the CSV is the start of the whole export";
      EXPECT_EQ(many.percents, one.percents);
    }
  }
}

TEST_F(ExportTrendThreads, FailuresInAWorkerEndTheExportAsOnOneThread) {
  // Both hit the third piece of TREND.000 (samples 32,001 to 40,000), which
  // one of the other threads formats unless the writer gets to it first: the
  // ending must not depend on which.
  const int64_t header = trendwriter::HeaderSizeOf(5);
  struct Case {
    const char* what;
    std::string message;
    std::function<void()> arm;
  } cases[] = {
      {"a read error", ErrorMessage(kErrDeviceIO) + ": " + dir_.PathOf("TREND.000"),
       [header] { FileFaults::failReadAtOffset = header + 12 * 35'000; }},
      {"no memory for a piece", ErrorMessage(kErrOutOfMemory),
       [] { PieceFaults::failAllocationAtSample = 35'001; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arm();
    const Run one = Export(1);
    EXPECT_EQ(one.outcome, ExportOutcome::Failed);
    EXPECT_EQ(one.messages, std::vector<std::string>{c.message});
    // The progress went as far as the failing piece: TREND.000 opened, then
    // its samples 1,000 to 32,000.
    EXPECT_EQ(one.percents.size(), 1u + 32u);
    for (int32_t threads : kThreadCounts) {
      SCOPED_TRACE(threads);
      const Run many = Export(threads);
      EXPECT_EQ(many.outcome, ExportOutcome::Failed);
      EXPECT_EQ(many.messages, one.messages);
      EXPECT_FALSE(many.written);
      EXPECT_EQ(many.percents, one.percents);
    }
    TearDown();
  }
}

TEST_F(ExportThreads, EachDataFileOfATrendHasTheTextsOfItsOwnScaling) {
  // The threads of one export keep their value texts from data file to data
  // file: a file of other scaling or units must get texts of its own, and
  // one of the same (the fourth, an event file like the first) may share them.
  const auto scaled = [](double zero, double full, const char* units) {
    return [=](DataHeaderFields& f) {
      f.EngZero = zero;
      f.EngFull = full;
      f.sEngUnits = units;
    };
  };
  struct File {
    Kind kind;
    std::function<void(DataHeaderFields&)> adjust;
  } files[] = {
      {kEvent12, scaled(0, 100, "%")},      {kPeriodic2, scaled(0, 100, "bar")},
      {kPeriodic2, scaled(0, 50, "%")},     {kEvent12, scaled(0, 100, "%")},
      {kPeriodic2, scaled(-0.0, 100, "%")},
  };
  constexpr int32_t kCount = 2 * 16'000 + 500;
  trendwriter::MasterFields m;
  m.nFiles = static_cast<int16_t>(std::size(files));
  const std::string history =
      dir_.Write("MIXED.HST", trendwriter::HistoryFileBytes(
                                  m, std::vector<trendwriter::FileHeaderFields>(std::size(files))));
  std::string expected = "REPORT\r\nTime,Raw Value,Scaled Value,Description,State\r\n";
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const std::string path = dir_.Write("MIXED.00" + std::to_string(i),
                                        KindFile(files[i].kind, kCount, kCount, files[i].adjust));
    expected += ListedAsCsv(path, kCount, true);
  }
  for (int32_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    TestProgress bar;
    MessageRecorder messages;
    OpenedTrend trend = LoadTrendFile(history, messages);
    trend.report = "REPORT";
    const std::string csvPath = dir_.PathOf("MIXED.csv");
    std::filesystem::remove(csvPath);
    ASSERT_EQ(ExportHistoryCsv(ExportRequestOf(trend, csvPath, ReplaceRule::ReplaceAgreed, threads),
                               bar.window, messages),
              ExportOutcome::Saved);
    ExpectSameText(trendwriter::ReadFileBytes(csvPath), expected);
  }
}

}  // namespace

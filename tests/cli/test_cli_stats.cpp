#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "CliFixtures.h"
#include "CliRun.h"
#include "TrendDataFiles.h"
#include "TrendWriter.h"

namespace {

using trendwriter::DataHeaderFields;

// Tank 1 Level from 2005-01-01 00:00:00 GMT, one sample a second, scaled 0 to
// 100 %: 0, 7, NA, 32000, GATED, then two uninitialized samples.
std::string SmallTrend() {
  DataHeaderFields f = clitest::TankFields(5);
  f.FilePointer = 5;
  return trendwriter::DataHeaderBytes(f) +
         trendwriter::Samples2Bytes({0, 7, -32001, 32000, -32002, 100, 200});
}

TEST(CliStats, SummaryAndBucketsOfASmallTrendInFull) {
  trendwriter::TempDir dir;
  const std::string path = dir.Write("TANK1.000", SmallTrend());

  CliResult summary = RunCli({"stats", path});
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(summary.err, "");
  EXPECT_EQ(summary.out,
            "samples: 5\n"
            "valid: 3\n"
            "NA: 1\n"
            "GATED: 1\n"
            "nonfinite: 0\n"
            "uninitialized: 2\n"
            "min: 0\n"
            "max: 100\n"
            "mean: 33.340624999999996\n"
            "first time: 2005-01-01T00:00:00.000Z\n"
            "last time: 2005-01-01T00:00:04.000Z\n");

  // [0 s, 4 s] is 40,000,001 ticks: bounds at 1.3333333 s and 2.6666667 s; the
  // 7 scales to 0.021875000000000002, which 15 digits would not give back.
  CliResult buckets = RunCli({"stats", path, "--buckets", "3"});
  EXPECT_EQ(buckets.status, 0) << buckets.err;
  EXPECT_EQ(buckets.out,
            "from,to,samples,valid,min,max,mean\n"
            "2005-01-01T00:00:00.000Z,2005-01-01T00:00:01.333Z,2,2,0,0.021875000000000002,"
            "0.010937500000000001\n"
            "2005-01-01T00:00:01.333Z,2005-01-01T00:00:02.667Z,1,0,,,\n"
            "2005-01-01T00:00:02.667Z,2005-01-01T00:00:04.000Z,2,1,100,100,100\n");
}

// A mark in the units text ("<NA>") marks every scaled line of the listing and
// drops it from the viewer-format CSV, but the values are still values: the
// statistics and the tidy CSV are those of the same trend with plain units.
TEST(CliStats, AMarkInTheUnitsLeavesTheNumbersAlone) {
  trendwriter::TempDir dir;
  DataHeaderFields f = clitest::TankFields(5);
  f.FilePointer = 5;
  const std::string samples = trendwriter::Samples2Bytes({0, 7, -32001, 32000, -32002, 100, 200});
  const std::string plain = dir.Write("PLAIN.000", trendwriter::DataHeaderBytes(f) + samples);
  f.sEngUnits = "<NA>";
  const std::string marked = dir.Write("MARKED.000", trendwriter::DataHeaderBytes(f) + samples);

  const struct {
    std::vector<std::string> command;
    std::string shows;  // a part of the output that holds a value
  } cases[] = {
      {{"stats"}, "valid: 3\n"},
      {{"stats", "--buckets", "3"}, ",2,2,0,0.021875000000000002,"},
      {{"export", "--format", "tidy", "-o", "-"}, ",2,0,7,0.021875000000000002,"},
  };
  for (const auto& [command, shows] : cases) {
    std::vector<std::string> plainArgs = command, markedArgs = command;
    plainArgs.insert(plainArgs.begin() + 1, plain);
    markedArgs.insert(markedArgs.begin() + 1, marked);
    const CliResult expected = RunCli(plainArgs);
    const CliResult run = RunCli(markedArgs);
    SCOPED_TRACE(command.back());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected.out);
    EXPECT_NE(run.out.find(shows), std::string::npos) << run.out;
  }
  const CliResult listed = RunCli({"samples", marked});
  EXPECT_NE(listed.out.find("\t7 [0.021875 <NA>]"), std::string::npos) << listed.out;
}

// The announced data files that add fewer samples than their headers promise
// are named on standard error, one line each in file order; the statistics
// are of what there is.
TEST(CliStats, MissingAndCutShortDataFilesAreNamed) {
  trendwriter::TempDir dir;
  const std::string history = dir.Write("TANK1.HST", clitest::HistoryBytes(5, 4));
  const std::string whole = SmallTrend();
  dir.Write("TANK1.000", whole.substr(0, whole.size() - 2 * 4));  // 3 of its 5 samples
  dir.Write("TANK1.002", whole.substr(0, 100));                   // within its header
  dir.Write("TANK1.003", whole);
  const CliResult run = RunCli({"stats", history});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "korvane-cli: " + dir.PathOf("TANK1.000") +
                         ": cut short: holds 3 of the 5 samples written into it\n" +
                         "korvane-cli: " + dir.PathOf("TANK1.001") + ": missing\n" +
                         "korvane-cli: " + dir.PathOf("TANK1.002") +
                         ": cut short: 100 bytes, less than its 224-byte header\n");
  EXPECT_NE(run.out.find("samples: 8\n"), std::string::npos) << run.out;
}

TEST(CliStats, AHistoryFileAndTrendsWithoutSamples) {
  trendwriter::TempDir dir;
  dir.Write("TANK1.HST", clitest::HistoryBytes(5, 3));
  dir.Write("TANK1.000", SmallTrend());
  DataHeaderFields later = clitest::TankFields(5);
  later.StartTime += 60;
  later.FilePointer = 1;
  dir.Write("TANK1.002", trendwriter::DataHeaderBytes(later) + trendwriter::Samples2Bytes({-3200}));
  CliResult history = RunCli({"stats", dir.PathOf("TANK1.HST")});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(
      history.out,
      "samples: 6\nvalid: 4\nNA: 1\nGATED: 1\nnonfinite: 0\nuninitialized: 2\nmin: -10\nmax: 100\n"
      "mean: 22.50546875\nfirst time: 2005-01-01T00:00:00.000Z\n"
      "last time: 2005-01-01T00:01:00.000Z\n");

  DataHeaderFields blank = clitest::TankFields(6);
  blank.FilePointer = 0;
  const std::string unwritten = dir.Write(
      "BLANK.000", trendwriter::DataHeaderBytes(blank) + trendwriter::Samples8Bytes({1, 2}));
  const std::string empty = dir.Write("EMPTY.000", trendwriter::DataHeaderBytes(blank));
  for (const std::string& path : {unwritten, empty}) {
    CliResult none = RunCli({"stats", path});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, std::string("samples: 0\nvalid: 0\nNA: 0\nGATED: 0\nnonfinite: 0\n"
                                    "uninitialized: ") +
                            (path == empty ? "0" : "2") +
                            "\nmin:\nmax:\nmean:\nfirst time:\nlast time:\n");
    CliResult rows = RunCli({"stats", path, "--buckets", "2"});
    EXPECT_EQ(rows.out, "from,to,samples,valid,min,max,mean\n,,0,0,,,\n,,0,0,,,\n");
  }
}

// NaN (other than the NA and GATED patterns) and infinite values are samples
// but not values: counted as nonfinite, and left out of the least, greatest
// and mean value, of the whole and of each bucket.
TEST(CliStats, NonFiniteValuesAreCountedApartFromTheValues) {
  trendwriter::TempDir dir;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double na = trendwriter::DoubleFromBits(trendwriter::kNaBits);
  const auto periodic = [&](const std::string& name, const std::vector<double>& values) {
    DataHeaderFields f = clitest::TankFields(6);
    f.FilePointer = static_cast<int32_t>(values.size());
    return dir.Write(name, trendwriter::DataHeaderBytes(f) + trendwriter::Samples8Bytes(values));
  };
  const auto events = [&](const std::string& name, const std::vector<double>& values) {
    DataHeaderFields f = clitest::TankFields(6);
    f.HistoryType = 4;
    f.StartEvNo = 1000;
    f.EndEvNo = 1000 + static_cast<int32_t>(values.size());
    std::vector<EventSample16> records;
    for (std::size_t i = 0; i < values.size(); ++i) {
      records.push_back({values[i], f.StartTime + static_cast<int64_t>(i) * 10'000'000});
    }
    return dir.Write(name, trendwriter::DataHeaderBytes(f) + trendwriter::Events16Bytes(records));
  };
  const struct {
    std::string path;
    std::string counts;  // the summary from "samples" to "mean"
    std::string bucket;  // the one bucket of --buckets 1, after its bounds
  } cases[] = {
      {periodic("MIXED.000", {nan, 1.5, kInf, -2, -kInf, na}),
       "samples: 6\nvalid: 2\nNA: 1\nGATED: 0\nnonfinite: 3\nuninitialized: 0\n"
       "min: -2\nmax: 1.5\nmean: -0.25\n",
       ",6,2,-2,1.5,-0.25\n"},
      {periodic("NONE.000", {nan, kInf, -kInf}),
       "samples: 3\nvalid: 0\nNA: 0\nGATED: 0\nnonfinite: 3\nuninitialized: 0\n"
       "min:\nmax:\nmean:\n",
       ",3,0,,,\n"},
      {events("EVENTS.000", {kInf, 4, nan}),
       "samples: 3\nvalid: 1\nNA: 0\nGATED: 0\nnonfinite: 2\nuninitialized: 0\n"
       "min: 4\nmax: 4\nmean: 4\n",
       ",3,1,4,4,4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const CliResult summary = RunCli({"stats", c.path});
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.out.substr(0, c.counts.size()), c.counts);
    const CliResult buckets = RunCli({"stats", c.path, "--buckets", "1"});
    EXPECT_EQ(buckets.status, 0) << buckets.err;
    const std::string& out = buckets.out;
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.bucket.size())), c.bucket) << out;
  }
}

// A history file of 2,000 data files under a limit of 1,024 open files: the
// statistics and the chart hold only a few data files open at a time.
TEST(CliStats, ManyMoreDataFilesThanOpenFilesAllowed) {
  trendwriter::TempDir dir;
  constexpr int kFiles = 2000;
  const std::string history = dir.Write("TANK1.HST", clitest::HistoryBytes(5, kFiles));
  const std::string samples = SmallTrend();
  for (int i = 0; i < kFiles; ++i) dir.Write(DataFileName("TANK1", i), samples);

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  lowered.rlim_cur = std::min<rlim_t>(before.rlim_cur, 1024);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);  // the programs started here inherit it
  const CliResult stats = RunCli({"stats", history, "--buckets", "1"});
  const CliResult ranged = RunCli({"stats", history, "--buckets", "1", "--from",
                                   "1700-01-01T00:00:00Z", "--to", "9000-01-01T00:00:00Z"});
  std::vector<CliResult> charts;
#ifdef KORVANE_VIEWER_PATH
  CliRunOptions viewer;
  viewer.program = KORVANE_VIEWER_PATH;
  charts.push_back(RunCli({"--export-chart", history, "-o", dir.PathOf("chart.png")}, viewer));
#endif
  setrlimit(RLIMIT_NOFILE, &before);

  EXPECT_EQ(stats.status, 0) << stats.err;
  EXPECT_EQ(stats.err, "");
  EXPECT_NE(stats.out.find(",10000,6000,0,100,"), std::string::npos) << stats.out;
  EXPECT_EQ(ranged.status, 0) << ranged.err;
  EXPECT_NE(ranged.out.find(",10000,6000,0,100,"), std::string::npos) << ranged.out;
  for (const CliResult& chart : charts) {
    EXPECT_EQ(chart.status, 0) << chart.err;
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size(dir.PathOf("chart.png"), error), 0U) << error.message();
  }
}

// The summaries kept in $XDG_CACHE_HOME/korvane: a second run of an unchanged
// file takes its summary from there (a sample rewritten with the file's
// identity kept shows it: the old numbers come back), and a changed file, a
// damaged entry, a folder that cannot be made or --no-cache give what a run
// without the cache gives.
TEST(CliStats, SummariesKeptBetweenRunsNeverChangeAResult) {
  trendwriter::TempDir dir;
  const std::string path = dir.Write("TANK1.000", SmallTrend());
  const char* previous = std::getenv("XDG_CACHE_HOME");
  const std::string saved = previous ? previous : "";
  setenv("XDG_CACHE_HOME", dir.PathOf("xdg").c_str(), 1);
  const std::string folder = dir.PathOf("xdg") + "/korvane";
  const auto stats = [&](bool cache) {
    std::vector<std::string> args = {"stats", path};
    if (!cache) args.push_back("--no-cache");
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
  };
  const auto entries = [&] {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(folder, error)) {
      names.push_back(e.path().string());
    }
    return names;
  };

  const std::string plain = stats(false);
  EXPECT_TRUE(entries().empty()) << "--no-cache keeps nothing";
  EXPECT_EQ(stats(true), plain);
  ASSERT_EQ(entries().size(), 1U);
  EXPECT_EQ(stats(true), plain) << "from the cache";

  // The first sample rewritten, the modification time put back: the same identity.
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(path)) - 7 * 2);
    const int16_t full = 32000;
    file.write(reinterpret_cast<const char*>(&full), 2);
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(stats(true), plain) << "no sample read";
  const std::string rewritten = stats(false);
  EXPECT_NE(rewritten, plain);

  // A changed file: a new modification time.
  const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 5, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_EQ(stats(true), rewritten);
  // A damaged entry: cut short, or one byte changed.
  for (const bool cut : {true, false}) {
    const std::string entry = entries().at(0);
    if (cut) {
      std::filesystem::resize_file(entry, std::filesystem::file_size(entry) / 2);
    } else {
      std::fstream file(entry, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(60);
      file.put('\x5a');
    }
    EXPECT_EQ(stats(true), rewritten) << (cut ? "cut short" : "a byte changed");
  }
  // A cache folder that cannot be made (under a file).
  setenv("XDG_CACHE_HOME", path.c_str(), 1);
  EXPECT_EQ(stats(true), rewritten);

  if (previous) {
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

TEST(CliStats, UsageAndFileErrors) {
  trendwriter::TempDir dir;
  const std::string path = dir.Write("TANK1.000", SmallTrend());
  DataHeaderFields odd = clitest::TankFields(5);
  odd.HistoryType = 2;
  const std::string oddType =
      dir.Write("ODD.000", trendwriter::DataHeaderBytes(odd) + trendwriter::Samples2Bytes({1}));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string errStart;
  } cases[] = {
      {{"stats"}, 2, "korvane-cli: stats takes a FILE"},
      {{"stats", path, "--buckets", "0"}, 2, "korvane-cli: --buckets takes"},
      {{"stats", path, "--buckets", "100001"}, 2, "korvane-cli: --buckets takes"},
      {{"stats", path, "--buckets", "12x"}, 2, "korvane-cli: --buckets takes"},
      {{"stats", dir.PathOf("MISSING.000")},
       1,
       "korvane-cli: File does not exist: " + dir.PathOf("MISSING.000")},
      {{"stats", oddType}, 1, "korvane-cli: Unknown history type:2: " + oddType + "\n"},
  };
  for (const auto& c : cases) {
    CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
    EXPECT_EQ(r.out, "");
  }
  CliResult listing = RunCli({"samples", oddType});
  EXPECT_EQ(listing.status, 1);
  EXPECT_EQ(listing.err, "korvane-cli: Unknown history type:2: " + oddType + "\n")
      << "the listing's message";
}

}  // namespace

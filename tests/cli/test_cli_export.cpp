#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliRun.h"
#include "ExportHistoryCsv.h"
#include "TrendWriter.h"

namespace {

using clitest::ExportedInProcess;
using clitest::HistoryBytes;
using clitest::Ramp;
using clitest::TankDataBytes;
using trendwriter::ReadFileBytes;

// FLOW.HST with three data files, of which 001 is missing.
class CliExport : public ::testing::Test {
 protected:
  void SetUp() override {
    history = dir.Write("FLOW.HST", HistoryBytes(5, 3));
    dir.Write("FLOW.000", TankDataBytes(Ramp(1500)));
    dir.Write("FLOW.002", TankDataBytes({1, 2, 3}));
    expected = ExportedInProcess(history, dir.PathOf("expected.csv"));
  }

  std::string TrendBytes() const {
    return ReadFileBytes(history) + ReadFileBytes(dir.PathOf("FLOW.000")) +
           ReadFileBytes(dir.PathOf("FLOW.002"));
  }

  trendwriter::TempDir dir;
  std::string history;
  std::string expected;
};

TEST_F(CliExport, WritesTheCsvBesideTheHistoryFile) {
  std::string trend = TrendBytes();
  std::string csv = dir.PathOf("FLOW.csv");
  CliResult run = RunCli({"export", history});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // FLOW.001 is missing: named after the closing message.
  EXPECT_EQ(run.err, "korvane-cli: Saved data to: " + csv + "\n" +
                         "korvane-cli: " + dir.PathOf("FLOW.001") + ": missing\n");
  EXPECT_EQ(ReadFileBytes(csv), expected);
  EXPECT_EQ(expected.rfind(clitest::DescribeInProcess(history) + "\r\n", 0), 0u);
  EXPECT_EQ(TrendBytes(), trend) << "trend files are only read";
}

TEST_F(CliExport, AnExistingOutputIsKeptUnlessForced) {
  std::string out = dir.Write("out.csv", "keep me");
  CliResult kept = RunCli({"export", history, "-o", out});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("already exists"), std::string::npos) << kept.err;
  EXPECT_EQ(ReadFileBytes(out), "keep me");

  CliResult forced = RunCli({"export", "--force", history, "-o", out});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.err, "korvane-cli: Saved data to: " + out + "\n" +
                            "korvane-cli: " + dir.PathOf("FLOW.001") + ": missing\n");
  EXPECT_EQ(ReadFileBytes(out), expected);
}

TEST_F(CliExport, NeverWritesOverATrendFile) {
  std::string trend = TrendBytes();
  // FLOW.001 is missing, but the export visits that name as data file 1: a CSV
  // written there would be read back as a trend file of its own trend.
  for (const std::string& target :
       {history, dir.PathOf("FLOW.000"), dir.PathOf("FLOW.002"), dir.Path() + "/./FLOW.HST",
        dir.PathOf("FLOW.001"), dir.Path() + "/./FLOW.001"}) {
    SCOPED_TRACE(target);
    CliResult run = RunCli({"export", history, "-o", target, "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("trend file"), std::string::npos) << run.err;
  }
  EXPECT_EQ(TrendBytes(), trend);
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("FLOW.001")));
}

TEST_F(CliExport, FailuresExitOne) {
  std::string broken = dir.Write("EMPTY.HST", HistoryBytes(5, 0, 0));
  CliResult unreadable = RunCli({"export", broken});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err.rfind("korvane-cli: Error #9 ", 0), 0u) << unreadable.err;
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("EMPTY.csv"))) << "no CSV without a report";

  CliResult missing = RunCli({"export", dir.PathOf("NOPE.HST")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "korvane-cli: File does not exist: " + dir.PathOf("NOPE.HST") + "\n");

  CliResult nowhere = RunCli({"export", history, "-o", dir.PathOf("no/such/folder.csv")});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("Error #"), std::string::npos) << nowhere.err;
  EXPECT_EQ(nowhere.err.find("Saved data to:"), std::string::npos) << nowhere.err;
}

// Ctrl-C stops the export at the first progress point, sample 1000 of FLOW.000:
// the CSV keeps the report, the column line and the 999 lines before it.
TEST_F(CliExport, InterruptCancelsAndKeepsWhatWasWritten) {
  CliRunOptions interrupted;
  interrupted.sigintPending = true;
  CliResult run = RunCli({"export", history}, interrupted);
  EXPECT_EQ(run.status, 130);
  EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Saved data to:"), std::string::npos) << run.err;
  std::string csv = ReadFileBytes(dir.PathOf("FLOW.csv"));
  EXPECT_EQ(expected.compare(0, csv.size(), csv), 0) << "the CSV is the start of the full export";
  std::string head = clitest::DescribeInProcess(history) + "\r\n";
  ASSERT_EQ(csv.rfind(head, 0), 0u);
  EXPECT_EQ(clitest::Lines(csv.substr(head.size()), "\r\n"), 1 + 999);
}

// Ctrl-C during an export with --force over a complete CSV: the old CSV
// stays as it was, the partial one is discarded and nothing else is left, in
// both formats; the message says the old file was kept.
TEST_F(CliExport, InterruptOverAnOldFileKeepsIt) {
  CliRunOptions interrupted;
  interrupted.sigintPending = true;
  for (const char* format : {"viewer", "tidy"}) {
    SCOPED_TRACE(format);
    trendwriter::TempDir out;
    const std::string csv = out.Write("old.csv", "the complete old export");
    const CliResult run =
        RunCli({"export", history, "-o", csv, "--force", "--format", format}, interrupted);
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "korvane-cli: Export cancelled: " + csv + " was left as it was.\n");
    EXPECT_EQ(ReadFileBytes(csv), "the complete old export");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()),
                            std::filesystem::directory_iterator()),
              1);
  }
}

}  // namespace

TEST_F(CliExport, ThreadCountGivesTheSameCsv) {
  for (const char* threads : {"1", "2", "7"}) {
    SCOPED_TRACE(threads);
    const std::string out = dir.PathOf(std::string("j") + threads + ".csv");
    CliResult run = RunCli({"export", history, "-o", out, "-j", threads});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(out), expected);
  }
  for (const char* bad : {"0", "-1", "65", "1000", "x", "2x", ""}) {
    SCOPED_TRACE(bad);
    CliResult run = RunCli({"export", history, "-o", dir.PathOf("bad.csv"), "-j", bad});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("option -j needs a number of threads from 1 to 64"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("bad.csv")));
  }
}

namespace {

// A trend of a batch that fails (its history file holds no file header) does
// not stop the others, in either format; the failures are listed at the end.
TEST_F(CliExport, ABatchGoesOnPastAFailingTrend) {
  const std::string bad = dir.Write("BAD.HST", HistoryBytes(5, 0, 0));
  for (const char* format : {"viewer", "tidy"}) {
    SCOPED_TRACE(format);
    trendwriter::TempDir out;
    const CliResult run =
        RunCli({"export", bad, history, "--out-dir", out.Path(), "--format", format});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error #9 Subscript out of range: " + bad + "\n"), std::string::npos)
        << run.err;
    EXPECT_TRUE(run.err.ends_with("Not exported (1 of 2):\n  " + bad + "\n")) << run.err;
    EXPECT_TRUE(RegularFileExists(out.PathOf("FLOW.csv")));
    EXPECT_FALSE(RegularFileExists(out.PathOf("BAD.csv")));
  }
}

// Every output of a batch is checked against the files of every trend of the
// batch: FLOW.000's CSV would be FLOW.000.csv, itself an input.
TEST_F(CliExport, ABatchNeverWritesOverAnotherOfItsInputs) {
  const std::string data = dir.PathOf("FLOW.000");
  const std::string input = dir.Write("FLOW.000.csv", ReadFileBytes(data));
  const CliResult run =
      RunCli({"export", "--format", "tidy", data, input, "--out-dir", dir.Path(), "--force"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Will not write over a trend file: " + dir.Path() + "/FLOW.000.csv\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.err.ends_with("Not exported (1 of 2):\n  " + data + "\n")) << run.err;
  EXPECT_EQ(ReadFileBytes(input), ReadFileBytes(data)) << "the input is left as it was";
  EXPECT_TRUE(RegularFileExists(dir.PathOf("FLOW.000.csv.csv")));
}

}  // namespace

namespace {

// The tidy export names the announced data files that add fewer samples than
// their headers promise, a line each, and exports the others.
TEST_F(CliExport, TheTidyExportNamesMissingAndCutShortDataFiles) {
  const std::string whole = TankDataBytes({1, 2, 3});
  dir.Write("FLOW.002", whole.substr(0, whole.size() - 2));  // lost its last sample
  const std::string out = dir.PathOf("tidy.csv");
  const CliResult run = RunCli({"export", "--format", "tidy", history, "-o", out});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "korvane-cli: " + dir.PathOf("FLOW.001") +
                         ": missing\nkorvane-cli: " + dir.PathOf("FLOW.002") +
                         ": cut short: holds 2 of the 3 samples written into it\n");
  EXPECT_EQ(clitest::Lines(ReadFileBytes(out), "\n"), 1 + 1500 + 2);
}

}  // namespace

/*
 * Runs the command-line program and checks its exit status, stdout and stderr. Tests write header,
 * history or sample bytes into a TempDir, start the program through RunCli and hold the CliResult
 * against one of three yardsticks: the engine's own report from DescribeInProcess, text spelled
 * out in the test, or another run of the program. Expected messages contain the path of the file,
 * so they are built from the same TempDir as the arguments. Across the cases status 0 stands for
 * success, 1 for a file that failed and 2 for wrong usage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliRun.h"
#include "TrendError.h"
#include "TrendWriter.h"
#include "Version.h"

namespace {

using clitest::DescribeInProcess;
using clitest::HistoryBytes;
using clitest::TankFields;

// What a run on `path` that shows the given messages leaves on stderr: one
// line each, begun with the program's name and ended with the path.
std::string MessageLines(const std::vector<std::string>& shown, const std::string& path) {
  std::string lines;
  // Taken by value because the loop below edits the text, while the caller's list stays as
  // recorded.
  for (std::string text : shown) {
    // Each pass turns one CR LF into a space and searches again until none is left, so a message
    // of several lines takes one line on stderr: "A\r\nB" for path P becomes "korvane-cli: A B:
    // P".
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    lines += "korvane-cli: " + text + ": " + path + "\n";
  }
  return lines;
}

TEST(CliReport, PrintsTheViewersReportForEveryLayout) {
  trendwriter::TempDir dir;
  std::vector<std::string> paths;
  // The version is part of the file name, so the sixteen files share one folder without
  // overwriting each other.
  for (int16_t version : {0, 1, 2, 3, 4, 5, 6, 9}) {
    std::string name = "DATA" + std::to_string(version) + ".000";
    paths.push_back(dir.Write(name, trendwriter::DataHeaderBytes(TankFields(version))));
  }
  for (int16_t version : {0, 1, 2, 3, 4, 5, 6, 7}) {
    std::string name = "HIST" + std::to_string(version) + ".HST";
    paths.push_back(dir.Write(name, HistoryBytes(version, 2, 1)));
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // A fresh recorder for each path keeps the messages of one file out of the stderr expected for
    // the next. DescribeInProcess fills it, so it has to run before Texts() is read; a file
    // without messages expects an empty stderr.
    clitest::MessageRecorder boxes;
    std::string expected = DescribeInProcess(path, &boxes);
    CliResult run = RunCli({"report", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, MessageLines(boxes.Texts(), path));
  }
}

// The text is written out here instead of taken from DescribeInProcess: a change in the engine's
// report would alter both sides of that comparison alike and pass unnoticed.
TEST(CliReport, TankLevelReportIsWrittenByteForByteWithCrLf) {
  trendwriter::TempDir dir;
  std::string path = dir.Write("TANK1.000", trendwriter::DataHeaderBytes(TankFields(5)));
  CliResult run = RunCli({"report", path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Values without a bracketed meaning still end in a space before the CR LF. The numbers belong
  // together: 1104541200 - 1104537600 is 3600 seconds, which at a period of 1000 ms gives the data
  // length of 3600.
  EXPECT_EQ(run.out,
            "\r\n"
            "Data File\r\n"
            "Title             Tank 1 Level \r\n"
            "Raw Zero          0. \r\n"
            "Raw Full          32000. \r\n"
            "Eng Zero          0. \r\n"
            "Eng Full          100. \r\n"
            "ID                TNK1 \r\n"
            "File Type         0 [Trend file]\r\n"
            "Version           5 [2-byte v6.00+]\r\n"
            "Start Event #     0 \r\n"
            "Log Name          TANK1_LEVEL \r\n"
            "Mode              0 \r\n"
            "Area              0 \r\n"
            "Privilege         0 \r\n"
            "History Type      0 [Periodic Trend]\r\n"
            "Sample Period     1000 [1 sec]\r\n"
            "Eng Units         % \r\n"
            "Format            262408 [######.#EU]\r\n"
            "Start Time        1104537600 [01/01/2005 00:00:00 GMT]\r\n"
            "End Time          1104541200 [01/01/2005 01:00:00 GMT]\r\n"
            "Data Length       3600 \r\n"
            "File Pointer      1800 \r\n"
            "End Event #       0 \r\n");
}

// A file count below 1 is a message and not a failure: the report still goes to stdout and the
// status stays 0. The EMPTY.HST case of the next test, with 0 as the last argument of HistoryBytes
// as well, does fail.
TEST(CliReport, ACorruptFileCountIsShownAndTheMasterReportPrinted) {
  trendwriter::TempDir dir;
  std::string path = dir.Write("FLOW.HST", HistoryBytes(5, 0, 2));
  std::string expected = DescribeInProcess(path);
  CliResult run = RunCli({"report", path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "korvane-cli: This header file is corrupt. \"# Files\" is < 1: " + path + "\n");
  EXPECT_EQ(run.out, expected);
  // Checked apart from the comparison above, which would also hold if the in-process report
  // contained a file header.
  EXPECT_EQ(run.out.find("File Header"), std::string::npos);
}

TEST(CliReport, FailuresPrintNothingOnStdoutAndExitOne) {
  trendwriter::TempDir dir;
  trendwriter::DataHeaderFields badFormat = TankFields(5);
  badFormat.Format = 0x0202;
  trendwriter::DataHeaderFields after9999 = TankFields(6);
  // Too large for 32 bits, hence set on version 6 fields. At 10,000,000 ticks a second it is about
  // 8,556 years, so the date overflows while the header itself can still be written.
  after9999.EndTime = 2700000000000000000LL;
  // Building the table also writes the files, before the first run starts. NOPE.000 is only named
  // through PathOf, so it does not exist.
  const struct {
    std::string path;
    std::string err;
  } cases[] = {
      {dir.PathOf("NOPE.000"),
       "korvane-cli: File does not exist: " + dir.PathOf("NOPE.000") + "\n"},
      {dir.Write("BAD.000", trendwriter::DataHeaderBytes(badFormat)),
       "korvane-cli: Error #5 Invalid procedure call or argument: " + dir.PathOf("BAD.000") + "\n"},
      {dir.Write("LATE.000", trendwriter::DataHeaderBytes(after9999)),
       "korvane-cli: Error #6 Overflow: " + dir.PathOf("LATE.000") + "\n"},
      {dir.Write("EMPTY.HST", HistoryBytes(5, 0, 0)),
       "korvane-cli: " + ErrorMessage(kErrSubscript) + ": " + dir.PathOf("EMPTY.HST") + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CliResult run = RunCli({"report", c.path});
    EXPECT_EQ(run.status, 1);
    // End Time comes near the end of a report, yet its overflow leaves stdout empty: the lines
    // before the failing one must not be printed either.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// report and stats take several files: each output headed as head heads
// them, a missing file named on stderr without a heading, the others still
// printed, and the status a failure.
TEST(CliReport, SeveralFilesAreHeadedAsHeadDoes) {
  trendwriter::TempDir dir;
  const std::string a = dir.Write("A.000", clitest::TankDataBytes(clitest::Ramp(3)));
  const std::string b = dir.Write("B.000", clitest::TankDataBytes(clitest::Ramp(5)));
  const std::string missing = dir.PathOf("NOPE.000");
  for (const char* command : {"report", "stats"}) {
    SCOPED_TRACE(command);
    // The runs on one file supply the text expected under each heading, so the test does not
    // depend on what the two commands print.
    const CliResult aloneA = RunCli({command, a});
    const CliResult aloneB = RunCli({command, b});
    const CliResult both = RunCli({command, a, missing, b});
    EXPECT_EQ(both.status, 1);
    // The blank line belongs to the second heading, not to the end of the first output. The
    // missing file between the two leaves neither a heading nor an extra blank line.
    EXPECT_EQ(both.out, "==> " + a + " <==\n" + aloneA.out + "\n==> " + b + " <==\n" + aloneB.out);
    EXPECT_EQ(both.err, "korvane-cli: File does not exist: " + missing + "\n");
    // One file alone has no heading.
    EXPECT_EQ(aloneA.out.find("==>"), std::string::npos);
    // Without the missing file the status is 0, which pins the 1 above on that file alone.
    EXPECT_EQ(RunCli({command, a, b}).status, 0);
  }
}

// -q, before the command or after it: no "Saved data to" and no progress
// line, even on a terminal; messages about problems still show.
TEST(CliUsage, QuietLeavesOutTheSavedMessageAndTheProgress) {
  trendwriter::TempDir dir;
  const std::string history = dir.Write("TANK1.HST", HistoryBytes(5, 1));
  dir.Write("TANK1.000", clitest::TankDataBytes(clitest::Ramp(50000)));
  CliRunOptions terminal;
  terminal.stderrTerminal = true;
  // The control run: it shows that this file and these options do produce a progress line and a
  // saved message. Without it, the empty stderr of the quiet runs would prove nothing.
  const CliResult loud = RunCli({"export", history, "-o", dir.PathOf("loud.csv")}, terminal);
  EXPECT_EQ(loud.status, 0);
  EXPECT_NE(loud.err.find("%"), std::string::npos) << "a progress line without -q";
  EXPECT_NE(loud.err.find("korvane-cli: Saved data to: "), std::string::npos) << loud.err;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", history, "-o", dir.PathOf("a.csv"), "-q"},
        std::vector<std::string>{"-q", "export", history, "-o", dir.PathOf("b.csv")},
        std::vector<std::string>{"--quiet", "export", history, "--out-dir", dir.Path(),
                                 "--force"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const CliResult quiet = RunCli(args, terminal);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
  }
  const CliResult missing = RunCli({"-q", "export", dir.PathOf("NOPE.HST")});
  EXPECT_EQ(missing.err, "korvane-cli: File does not exist: " + dir.PathOf("NOPE.HST") + "\n");
  // The option does not count as a command, so alone it is wrong usage.
  EXPECT_EQ(RunCli({"-q"}).status, 2);
}

TEST(CliUsage, WrongUsageExitsTwoWithItsLineAndAPointerToHelp) {
  trendwriter::TempDir dir;
  std::string data = dir.Write("TANK1.000", clitest::TankDataBytes(clitest::Ramp(3)));
  std::string history = dir.Write("TANK1.HST", HistoryBytes(5, 1));
  // Valid page starts are 1, 32769, 65537 and so on. Some rejected values look right at first:
  // -32767 fits the formula with k = -1, 4294967297 is 2^32 + 1 and would become 1 if cut to 32
  // bits, and 2147450881 is 1 + 65535 * 32768, whose page would end at 2147483648, one more than
  // int32_t holds.
  const struct {
    std::vector<std::string> args;
    // Part of the message, searched for anywhere in stderr, so the wording around it can change
    // without touching the table.
    std::string says;
  } cases[] = {
      {{}, "no command"},
      {{"show", data}, "unknown command: show"},
      {{"report"}, "report takes a FILE"},
      {{"report", "--verbose", data}, "unknown option: --verbose"},
      {{"samples", data, "--page-start"}, "needs a value"},
      {{"samples", data, "--page-start", "2"}, "1 + k * 32768"},
      {{"samples", data, "--page-start", "0"}, "1 + k * 32768"},
      {{"samples", data, "--page-start", "-32767"}, "1 + k * 32768"},
      {{"samples", data, "--page-start", "32769x"}, "1 + k * 32768"},
      {{"samples", data, "--page-start", "4294967297"}, "1 + k * 32768"},
      {{"samples", data, "--page-start", "2147450881"}, "1 + k * 32768"},
      {{"samples", data, "--page-start", "1", "--last"}, "either --page-start or --last"},
      {{"samples", data, "--last", "--last"}, "given twice"},
      {{"samples", history}, "is a history file"},
      {{"export", data}, "needs a history file"},
      {{"export", history, "-o"}, "needs a value"},
      {{"export", history, "-o", ""}, "needs a file name"},
      // --name=value: the same checks as with the value in a word of its own.
      {{"samples", data, "--page-start=2"}, "1 + k * 32768"},
      {{"samples", data, "--page-start="}, "1 + k * 32768"},
      {{"samples", data, "--last=yes"}, "option --last takes no value"},
      {{"samples", data, "--bogus=1"}, "unknown option: --bogus"},
      {{"export", history, "--format=csv"}, "unknown format \"csv\""},
      {{"export", history, "--format=tidy", "--format", "viewer"}, "given twice: --format"},
      {{"export", history, "--out-dir="}, "--out-dir needs a folder"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    CliResult run = RunCli(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // One line that says what is wrong, one that points to the help.
    EXPECT_EQ(run.err.rfind("korvane-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // The leading newline ends the message line. Together with the final one it makes the two
    // newlines counted below, so a message that itself breaks into lines fails.
    const std::string pointer = "\nTry 'korvane-cli --help'.\n";
    // Guards the subtraction in the next check: with a shorter stderr the unsigned difference
    // would wrap and substr would throw. Being strictly greater, it also demands some text before
    // the pointer.
    ASSERT_GT(run.err.size(), pointer.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - pointer.size()), pointer) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  }
}

// A long option's value after "=" means what it means as the next word.
TEST(CliUsage, ValuesAfterAnEqualsSign) {
  trendwriter::TempDir dir;
  // 40000 samples reach into the second page, so --page-start 32769 has 7232 samples to list.
  const std::string data = dir.Write("TANK1.000", clitest::TankDataBytes(clitest::Ramp(40000)));
  const struct {
    // Export accepts a data file here because the format is tidy; without a format the same file
    // is refused as wrong usage. The third word of each joined command is the option under test,
    // and the trace below relies on that position.
    std::vector<std::string> joined, apart;
  } cases[] = {
      {{"samples", data, "--page-start=32769"}, {"samples", data, "--page-start", "32769"}},
      {{"export", data, "--format=tidy", "-o", "-"},
       {"export", data, "--format", "tidy", "-o", "-"}},
      {{"stats", data, "--buckets=3"}, {"stats", data, "--buckets", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joined[2]);
    const CliResult joined = RunCli(c.joined);
    const CliResult apart = RunCli(c.apart);
    EXPECT_EQ(joined.status, 0) << joined.err;
    // Two empty outputs would be equal too, so the comparison needs this to mean something.
    EXPECT_FALSE(joined.out.empty());
    EXPECT_EQ(joined.out, apart.out);
    EXPECT_EQ(joined.err, apart.err);
  }
}

TEST(CliUsage, HelpAndVersionGoToStdout) {
  // Help wins over other checks: "report" lacks its FILE here and x.HST is not created, yet the
  // status is 0.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"report", "--help"}, {"export", "x.HST", "--help"}}) {
    CliResult run = RunCli(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Usage: korvane-cli", 0), 0u) << run.out;
    for (const char* command : {"report FILE", "samples FILE", "export FILE.HST"}) {
      EXPECT_NE(run.out.find(command), std::string::npos) << command;
    }
  }
  for (const char* version : {"--version", "-V"}) {
    CliResult run = RunCli({version});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Built from the version constants, so a new version number needs no edit here.
    EXPECT_EQ(run.out, "korvane-cli " + std::to_string(kVersionMajor) + "." +
                           std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision) +
                           "\n");
  }
}

// A file name that only looks like an option is taken after "--".
TEST(CliUsage, DoubleDashEndsTheOptions) {
  trendwriter::TempDir dir;
  std::string path = dir.Write("-x.000", trendwriter::DataHeaderBytes(TankFields(5)));
  std::string expected = DescribeInProcess(path);
  CliRunOptions inDir;
  // Running inside the folder lets the file be named by its bare name. The full path would not
  // begin with a dash and would not test "--" at all.
  inDir.workDir = dir.Path();
  CliResult run = RunCli({"report", "--", "-x.000"}, inDir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
}

}  // namespace

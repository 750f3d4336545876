// Hostile and careless output places and runs of the export: links and pipes
// at the output name, two exports racing for one file, closed standard
// descriptors, odd names. Trend files are never written, no CSV is ever torn,
// nothing hangs, and no temporary file is left behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CliFixtures.h"
#include "CliRun.h"
#include "TrendWriter.h"

namespace {

namespace fs = std::filesystem;
using clitest::ExportedInProcess;
using clitest::HistoryBytes;
using clitest::Ramp;
using clitest::TankDataBytes;
using trendwriter::ReadFileBytes;

// A data file whose history type is unknown: listing it shows "Unknown history
// type:1" and writes no line.
std::string UnknownTypeDataBytes() {
  trendwriter::DataHeaderFields f = testsupport::TankFields(5);
  f.HistoryType = 1;
  f.FilePointer = 3;
  return trendwriter::DataHeaderBytes(f) + trendwriter::Samples2Bytes({1, 2, 3});
}
// The message each of NOISY's data files 001 and 002 shows, naming the trend.
std::string UnknownTypeLine(const std::string& trend) {
  return "korvane-cli: Unknown history type:1: " + trend + "\n";
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Two trends in one folder: FLOW (data files 000 and 002; 001 missing) and
// NOISY, whose data files 001 and 002 each show a message during the export.
class OutputSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    flow = dir.Write("FLOW.HST", HistoryBytes(5, 3));
    dir.Write("FLOW.000", TankDataBytes(Ramp(1500)));
    dir.Write("FLOW.002", TankDataBytes({1, 2, 3}));
    noisy = dir.Write("NOISY.HST", HistoryBytes(5, 3));
    dir.Write("NOISY.000", TankDataBytes(Ramp(1200)));
    dir.Write("NOISY.001", UnknownTypeDataBytes());
    dir.Write("NOISY.002", UnknownTypeDataBytes());
    fs::create_directory(expectedDir.PathOf("e"));
    flowCsv = ExportedInProcess(flow, expectedDir.PathOf("e/flow.csv"));
    noisyCsv = ExportedInProcess(noisy, expectedDir.PathOf("e/noisy.csv"));
    trendNames = FolderNames(dir.Path());
    trendBytes = TrendBytes();
  }

  std::string TrendBytes() const {
    std::string bytes;
    for (const char* name :
         {"FLOW.HST", "FLOW.000", "FLOW.002", "NOISY.HST", "NOISY.000", "NOISY.001", "NOISY.002"}) {
      bytes += ReadFileBytes(dir.PathOf(name)) + "|";
    }
    return bytes;
  }
  // The folder holds the trend files and the given other names, nothing else.
  void ExpectFolderHolds(std::vector<std::string> others) const {
    std::vector<std::string> names = trendNames;
    names.insert(names.end(), others.begin(), others.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FolderNames(dir.Path()), names);
  }

  trendwriter::TempDir dir;
  trendwriter::TempDir expectedDir;
  std::string flow, noisy, flowCsv, noisyCsv, trendBytes;
  std::vector<std::string> trendNames;
};

// The writers of files, each with the name it writes to and the command that
// writes it there: the CSV in both formats, the batch (whose CSV is named
// after the trend), the chart's PNG and SVG (which replace an old image as a
// matter of course, so have no --force).
struct Writer {
  const char* what;
  const char* outName;
  bool chart;
  std::function<std::vector<std::string>(const std::string& trend, const std::string& out)> args;
};
std::vector<Writer> Writers() {
  auto chart = [](const std::string& trend, const std::string& out) {
    return std::vector<std::string>{"--export-chart", trend, "-o", out};
  };
  std::vector<Writer> writers = {
      {"viewer CSV", "out.csv", false,
       [](const std::string& trend, const std::string& out) {
         return std::vector<std::string>{"export", trend, "-o", out};
       }},
      {"tidy CSV", "out.csv", false,
       [](const std::string& trend, const std::string& out) {
         return std::vector<std::string>{"export", trend, "-o", out, "--format", "tidy"};
       }},
      {"batch", "FLOW.csv", false,
       [](const std::string& trend, const std::string& out) {
         return std::vector<std::string>{"export", trend, "--out-dir", fs::path(out).parent_path()};
       }},
  };
#ifdef KORVANE_VIEWER_PATH
  writers.push_back({"chart PNG", "out.png", true, chart});
  writers.push_back({"chart SVG", "out.svg", true, chart});
#else
  (void)chart;
#endif
  return writers;
}

CliResult RunWriter(const Writer& writer, const std::vector<std::string>& args) {
  CliRunOptions options;
#ifdef KORVANE_VIEWER_PATH
  if (writer.chart) options.program = KORVANE_VIEWER_PATH;
#endif
  return RunCli(args, options);
}

// Every output place that is a trend file under another name, or no regular
// file at all, is refused at once by every writer, with or without --force:
// exit 1, a message naming it, nothing created, nothing written, the place
// left as it was.
TEST_F(OutputSafety, RefusesEveryTargetThatIsATrendFileOrNoRegularFile) {
  struct Case {
    const char* what;
    std::function<void(const std::string& out)> make;  // lays the place out at `out`
    std::string message;
  };
  const std::string trendFile = "Will not write over a trend file: ";
  const std::string trendName = "Will not write to the name of a trend file: ";
  auto link = [](const std::string& to) {
    return [to](const std::string& out) { fs::create_symlink(to, out); };
  };
  auto hardLink = [this](const std::string& name) {
    return [this, name](const std::string& out) { fs::create_hard_link(dir.PathOf(name), out); };
  };
  const Case cases[] = {
      {"symlink to the history file", link(dir.PathOf("FLOW.HST")), trendFile},
      {"symlink to data file 000", link("FLOW.000"), trendFile},
      {"symlink to data file 002", link(dir.PathOf("FLOW.002")), trendFile},
      {"hard link to the history file", hardLink("FLOW.HST"), trendFile},
      {"hard link to data file 000", hardLink("FLOW.000"), trendFile},
      {"hard link to data file 002", hardLink("FLOW.002"), trendFile},
      {"symlink to a symlink to data file 000",
       [this](const std::string& out) {
         fs::create_symlink("FLOW.000", dir.PathOf("hop"));
         fs::create_symlink("hop", out);
       },
       trendFile},
      {"dangling symlink to the missing data file 001", link("FLOW.001"), trendName},
      {"dangling symlink to a data file far beyond nFiles", link(dir.PathOf("FLOW.0417")),
       trendName},
      {"dangling symlink through a subfolder",
       [this](const std::string& out) {
         fs::create_directory(dir.PathOf("sub"));
         fs::create_symlink("../FLOW.001", dir.PathOf("sub/via"));
         fs::create_symlink("sub/via", out);
       },
       trendName},
      {"named pipe", [](const std::string& out) { ASSERT_EQ(::mkfifo(out.c_str(), 0644), 0); },
       ": it is a named pipe (FIFO)"},
      {"symlink to a named pipe",
       [this](const std::string& out) {
         ASSERT_EQ(::mkfifo(dir.PathOf("pipe").c_str(), 0644), 0);
         fs::create_symlink("pipe", out);
       },
       ": it is a named pipe (FIFO)"},
      {"folder", [](const std::string& out) { fs::create_directory(out); }, ": it is a folder"},
      {"symlink to a folder", link("/tmp"), ": it is a folder"},
      {"symlink to a device", link("/dev/null"), ": it is a device"},
  };
  for (const Writer& writer : Writers()) {
    for (const bool force : {false, true}) {
      if (force && writer.chart) continue;
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(writer.what) + ": " + c.what + (force ? " --force" : ""));
        const std::string out = dir.PathOf(writer.outName);
        c.make(out);
        const std::vector<std::string> laidOut = FolderNames(dir.Path());
        struct stat before {};
        ASSERT_EQ(::lstat(out.c_str(), &before), 0);

        std::vector<std::string> args = writer.args(flow, out);
        if (force) args.push_back("--force");
        const CliResult run = RunWriter(writer, args);
        EXPECT_EQ(run.status, 1);
        // The command-line tool begins its messages with its name.
        const std::string refusal =
            std::string(writer.chart ? "" : "korvane-cli: ") +
            (c.message[0] == ':' ? "Will not write to " + out + c.message : c.message + out) + "\n";
        // A batch lists the trend it did not export after the refusal.
        EXPECT_EQ(run.err.substr(0, refusal.size()), refusal) << run.err;
        if (std::string(writer.what) != "batch") {
          EXPECT_EQ(run.err, refusal);
        }
        EXPECT_EQ(TrendBytes(), trendBytes);
        EXPECT_EQ(FolderNames(dir.Path()), laidOut) << "nothing created, nothing left behind";
        struct stat after {};
        ASSERT_EQ(::lstat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);

        for (const std::string& name : laidOut) {
          if (std::find(trendNames.begin(), trendNames.end(), name) == trendNames.end()) {
            fs::remove_all(dir.PathOf(name));
          }
        }
      }
    }
  }
}

// The tidy export of a data file taken alone refuses its trend's history file
// too, under any name, with or without --force.
TEST_F(OutputSafety, ADataFilesExportRefusesItsHistoryFile) {
  fs::create_symlink("FLOW.HST", dir.PathOf("link.csv"));
  fs::create_hard_link(dir.PathOf("FLOW.HST"), dir.PathOf("hard.csv"));
  for (const char* name : {"FLOW.HST", "link.csv", "hard.csv"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.PathOf(name);
    const CliResult run =
        RunCli({"export", "--format", "tidy", dir.PathOf("FLOW.000"), "-o", out, "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvane-cli: Will not write over a trend file: " + out + "\n");
    EXPECT_EQ(TrendBytes(), trendBytes);
  }
  const CliResult missing =
      RunCli({"export", "--format", "tidy", dir.PathOf("FLOW.000"), "-o", dir.PathOf("FLOW.hst")});
  EXPECT_EQ(missing.err, "korvane-cli: Will not write to the name of a trend file: " +
                             dir.PathOf("FLOW.hst") + "\n");
}

// A small tmpfs mounted for the test, when this process may mount one.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// A disk that really fills up under every writer: exit 1, "Error #61 Disk
// full" with the output's name, the old file kept as it was, and nothing else
// left on the disk. (The file-fault hooks test the same at chosen bytes.)
TEST_F(OutputSafety, ARealFullDiskKeepsTheOldFileAndLeavesNothing) {
  trendwriter::TempDir mountPoint;
  const SmallDisk disk(mountPoint.Path());
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  for (const Writer& writer : Writers()) {
    if (std::string(writer.what) == "batch") continue;  // the same export as the viewer CSV
    for (const bool old : {false, true}) {
      SCOPED_TRACE(std::string(writer.what) + (old ? " over an old file" : ""));
      const std::string out = mountPoint.PathOf(writer.outName);
      if (old) trendwriter::WriteFileBytes(out, "the old file");
      std::vector<std::string> args = writer.args(flow, out);
      if (old && !writer.chart) args.push_back("--force");
      // The chart large enough not to fit in 8 KiB however well it packs.
      if (writer.chart) args.insert(args.end(), {"--size", "4000x3000"});
      const CliResult run = RunWriter(writer, args);
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(Contains(run.err, "Error #61 Disk full: " + out + "\n")) << run.err;
      EXPECT_EQ(FolderNames(mountPoint.Path()),
                old ? std::vector<std::string>{writer.outName} : std::vector<std::string>{});
      if (old) {
        EXPECT_EQ(ReadFileBytes(out), "the old file");
        fs::remove(out);
      }
    }
  }
}

// A link at the output name to a file outside the trend is replaced by the
// CSV, never written through; --force is needed for it, dangling or not.
TEST_F(OutputSafety, ALinkAtTheOutputIsReplacedNotWrittenThrough) {
  const std::string elsewhere = dir.Write("elsewhere.txt", "keep me");
  const std::string out = dir.PathOf("out.csv");
  for (const std::string& to : {elsewhere, dir.PathOf("nowhere.txt")}) {
    SCOPED_TRACE(to);
    fs::create_symlink(to, out);
    const CliResult kept = RunCli({"export", flow, "-o", out});
    EXPECT_EQ(kept.status, 1);
    EXPECT_TRUE(Contains(kept.err, "already exists")) << kept.err;
    EXPECT_TRUE(fs::is_symlink(out));

    const CliResult forced = RunCli({"export", flow, "-o", out, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_FALSE(fs::is_symlink(out));
    EXPECT_EQ(ReadFileBytes(out), flowCsv);
    EXPECT_EQ(ReadFileBytes(elsewhere), "keep me");
    ExpectFolderHolds({"elsewhere.txt", "out.csv"});
    fs::remove(out);
  }
}

// NOISY's export is held at its second message (after it looked at the output
// place and before it puts its CSV there) while FLOW's export runs to the end:
// FLOW's CSV stands, NOISY's export fails with "already exists", and nothing
// else is left. Without --force, and with --force over a file both agreed to
// replace or over none.
TEST_F(OutputSafety, OfTwoExportsRacingForOneFileOnlyOneSaves) {
  const std::string out = dir.PathOf("out.csv");
  struct Case {
    bool force;
    bool existing;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.force ? "--force" : "no --force") +
                 (c.existing ? ", over an old file" : ", no file yet"));
    fs::remove(out);
    if (c.existing) dir.Write("out.csv", "old");
    std::vector<std::string> force;
    if (c.force) force.push_back("--force");

    std::vector<std::string> held = {"export", noisy, "-o", out};
    held.insert(held.end(), force.begin(), force.end());
    CliProcess noisyRun(held, UnknownTypeLine(noisy).size());
    ASSERT_TRUE(noisyRun.WaitUntilHeld());

    std::vector<std::string> free = {"export", flow, "-o", out};
    free.insert(free.end(), force.begin(), force.end());
    const CliResult flowRun = RunCli(free);
    EXPECT_EQ(flowRun.status, 0) << flowRun.err;
    EXPECT_EQ(flowRun.err, "korvane-cli: Saved data to: " + out + "\n" +
                               "korvane-cli: " + dir.PathOf("FLOW.001") + ": missing\n");

    const CliResult noisyEnd = noisyRun.ReleaseAndWait();
    EXPECT_EQ(noisyEnd.status, 1);
    EXPECT_TRUE(Contains(noisyEnd.err, "Error #58 File already exists: " + out)) << noisyEnd.err;
    EXPECT_FALSE(Contains(noisyEnd.err, "Saved data to:")) << noisyEnd.err;
    EXPECT_EQ(ReadFileBytes(out), flowCsv);
    ExpectFolderHolds({"out.csv"});
  }
}

// The same two exports started together, many times over, however the
// scheduler interleaves them: the output is always one whole CSV of a run that
// said "Saved", never both say it without --force, and nothing is left behind.
TEST_F(OutputSafety, TwoExportsStartedTogetherNeverTearTheCsv) {
  const std::string out = dir.PathOf("out.csv");
  for (const bool force : {false, true}) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(std::string(force ? "--force" : "no --force") + ", round " +
                   std::to_string(round));
      if (!force) fs::remove(out);
      std::vector<std::string> flowArgs = {"export", flow, "-o", out};
      std::vector<std::string> noisyArgs = {"export", noisy, "-o", out};
      if (force) {
        flowArgs.push_back("--force");
        noisyArgs.push_back("--force");
      }
      CliResult flowRun, noisyRun;
      std::thread other([&] { noisyRun = RunCli(noisyArgs); });
      flowRun = RunCli(flowArgs);
      other.join();

      const bool flowSaved = Contains(flowRun.err, "Saved data to:");
      const bool noisySaved = Contains(noisyRun.err, "Saved data to:");
      EXPECT_EQ(flowSaved, flowRun.status == 0) << flowRun.err;
      EXPECT_EQ(noisySaved, noisyRun.status == 0) << noisyRun.err;
      if (!force) {
        EXPECT_NE(flowSaved, noisySaved) << flowRun.err << noisyRun.err;
      }
      const std::string csv = ReadFileBytes(out);
      EXPECT_TRUE((flowSaved && csv == flowCsv) || (noisySaved && csv == noisyCsv));
      ExpectFolderHolds({"out.csv"});
    }
  }
}

// A signal that ends the program in the middle of an export still ends it,
// by that signal, and leaves neither a CSV nor a temporary file.
TEST_F(OutputSafety, ASignalThatEndsAnExportLeavesNothingBehind) {
  const std::string out = dir.PathOf("out.csv");
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    CliProcess run({"export", noisy, "-o", out}, UnknownTypeLine(noisy).size());
    ASSERT_TRUE(run.WaitUntilHeld());
    run.Signal(signal);
    const CliResult ended = run.ReleaseAndWait();
    EXPECT_EQ(ended.status, 128 + signal);
    EXPECT_FALSE(Contains(ended.err, "Saved data to:")) << ended.err;
    ExpectFolderHolds({});
  }
}

// Started with standard output or error closed (as under `>&-`, `2>&-` or a
// careless daemon wrapper): the messages of the export never land in the CSV,
// and output that cannot be written is reported by the exit status.
TEST_F(OutputSafety, ClosedStandardDescriptorsNeverBecomeTheCsv) {
  struct Case {
    std::vector<int> closed;
  };
  for (const Case& c : {Case{{2}}, Case{{1}}, Case{{1, 2}}}) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    const std::string out = dir.PathOf("out.csv");
    fs::remove(out);
    CliRunOptions options;
    options.closed = c.closed;
    const CliResult run = RunCli({"export", noisy, "-o", out}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFileBytes(out), noisyCsv) << "the two messages stay out of the CSV";
    ExpectFolderHolds({"out.csv"});
  }
  CliRunOptions noStdout;
  noStdout.closed = {1};
  const CliResult report = RunCli({"report", flow}, noStdout);
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err, "korvane-cli: could not write standard output\n");
}

// The data file names the export derives are names, not patterns: for
// Tank[1].HST, the missing Tank[1].001 is skipped even though the pattern
// "Tank[1].001" matches the unrelated Tank1.001.
TEST_F(OutputSafety, ADataFileNameWithPatternCharactersIsTakenLiterally) {
  const std::string tank = dir.Write("Tank[1].HST", HistoryBytes(5, 3));
  dir.Write("Tank[1].000", TankDataBytes(Ramp(1100)));
  dir.Write("Tank[1].002", TankDataBytes({5, 6}));
  const std::string expected = ExportedInProcess(tank, expectedDir.PathOf("e/tank.csv"));
  dir.Write("Tank1.001", TankDataBytes({31000, 31000, 31000}));

  const CliResult run = RunCli({"export", tank});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "korvane-cli: Saved data to: " + dir.PathOf("Tank[1].csv") + "\n" +
                         "korvane-cli: " + dir.PathOf("Tank[1].001") + ": missing\n");
  EXPECT_EQ(ReadFileBytes(dir.PathOf("Tank[1].csv")), expected);

  // The command-line tool takes its own argument as a name too.
  const CliResult pattern = RunCli({"report", dir.PathOf("Tank?.001")});
  EXPECT_EQ(pattern.status, 1);
  EXPECT_EQ(pattern.err, "korvane-cli: File does not exist: " + dir.PathOf("Tank?.001") + "\n");
}

// On a terminal, the progress line is wiped before a message, so that the
// message starts a line of its own ("...0%Unknown history type:1" before).
TEST_F(OutputSafety, AMessageNeverContinuesTheProgressLine) {
  CliRunOptions terminal;
  terminal.stderrTerminal = true;
  const CliResult run = RunCli({"export", noisy, "-o", dir.PathOf("out.csv")}, terminal);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(Contains(run.err, "%")) << "a progress line was drawn: " << run.err;
  for (const std::string message :
       {"korvane-cli: Unknown history type:1", "korvane-cli: Saved data to: "}) {
    SCOPED_TRACE(message);
    for (std::size_t at = run.err.find(message); at != std::string::npos;
         at = run.err.find(message, at + 1)) {
      // What the terminal line holds when the message starts: after the last
      // carriage return nothing, and before it only the blanks of a wipe.
      const std::size_t lineStart = run.err.rfind('\n', at);
      std::string line = run.err.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                        at - (lineStart == std::string::npos ? 0 : lineStart + 1));
      EXPECT_TRUE(line.empty() || line.back() == '\r') << ::testing::PrintToString(line);
      if (!line.empty()) line.pop_back();
      const std::size_t lastReturn = line.rfind('\r');
      const std::string wiped =
          lastReturn == std::string::npos ? line : line.substr(lastReturn + 1);
      EXPECT_EQ(wiped.find_first_not_of(' '), std::string::npos) << ::testing::PrintToString(line);
    }
  }
}

// The smaller cases, each with its status and its message.
TEST_F(OutputSafety, SmallCasesSayWhatIsWrong) {
  // A data file of 2 GiB, sparse: its header is real, the rest a hole.
  const std::string big = dir.Write("BIG.000", TankDataBytes(Ramp(10)));
  ASSERT_EQ(::truncate(big.c_str(), int64_t{1} << 31), 0);
  const std::string longName = dir.Path() + "/" + std::string(300, 'n') + ".csv";
  const std::string longPath = "/" + std::string(5000, 'p') + ".HST";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    CliRunOptions options;
    int status;
    std::string err;
  };
  CliRunOptions fullDisk;
  fullDisk.stdoutPath = "/dev/full";
  CliRunOptions noStdout;
  noStdout.closed = {1};
  const std::string writeFailed = "korvane-cli: could not write standard output\n";
  const std::string folderRefused =
      "korvane-cli: Will not write to " + dir.Path() + ": it is a folder\n";
  const Case cases[] = {
      {"--help to a full disk", {"--help"}, fullDisk, 1, writeFailed},
      {"--version to a closed stdout", {"--version"}, noStdout, 1, writeFailed},
      {"help of a command to a full disk", {"export", "--help"}, fullDisk, 1, writeFailed},
      {"a folder as -o", {"export", flow, "-o", dir.Path()}, {}, 1, folderRefused},
      {"a folder as -o, forced",
       {"export", flow, "-o", dir.Path(), "--force"},
       {},
       1,
       folderRefused},
      {"a data file of 2 GiB",
       {"report", big},
       {},
       1,
       "korvane-cli: Error #6 Overflow: data file of 2 GiB or more: " + big + "\n"},
      {"an input name over 4096 bytes",
       {"report", longPath},
       {},
       1,
       "korvane-cli: File name too long: " + longPath + "\n"},
      {"an output name over 255 bytes",
       {"export", flow, "-o", longName},
       {},
       1,
       "korvane-cli: File name too long: " + longName + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliResult run = RunCli(c.args, c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
  ExpectFolderHolds({"BIG.000"});
}

}  // namespace

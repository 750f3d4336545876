/*
 * Checks the samples command against the engine's own listing. ListedInProcess loads the same
 * file, lets ListSamples fill a RecordingList and returns its text, which the program's stdout
 * must equal. Line counts and first lines are checked beside it, because an error in the engine
 * would show on both sides of that comparison. Other tests cover files that cannot be listed and a
 * listing stopped by an interrupt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BinaryFile.h"
#include "CliFixtures.h"
#include "CliRun.h"
#include "ListSamples.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

using clitest::Ramp;
using clitest::TankDataBytes;

// Collects the listed lines as one text, each ended by a newline, so it can be compared directly
// with stdout. Clear drops what was added before, so the text holds the items added since the last
// Clear.
class RecordingList : public SampleList {
 public:
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }
  void Clear() override { text.clear(); }
  void AddItem(std::string_view line) override {
    // Appending copies the characters, so the view need not outlive the call.
    text += line;
    text += '\n';
  }
  std::string text;

 private:
  bool visible_ = true;
};

// The list lines the engine gives for the same request, one per text line.
std::string ListedInProcess(const std::string& path, int32_t start, bool hideInvalid) {
  clitest::MessageRecorder quiet;
  // Declared before the loaded data and used again by ListSamples, so the file stays in place for
  // both loading and listing.
  BinaryFile file(path);
  const std::shared_ptr<clsDataFile> loaded = LoadTrendFile(path, file, quiet).data;
  RecordingList list;
  ProgressWindowBase progress;
  ListSamples(loaded, list, start, file, hideInvalid, progress, quiet);
  return list.text;
}

TEST(CliSamples, ListsThePageTheEngineLists) {
  trendwriter::TempDir dir;
  std::string small = dir.Write("SMALL.000", TankDataBytes({0, 16000, 32000}));
  std::string big = dir.Write("BIG.000", TankDataBytes(Ramp(40000)));
  trendwriter::DataHeaderFields wide = clitest::TankFields(6);
  // Matches the three samples written after this header in both files, so none of them lies beyond
  // the file pointer.
  wide.FilePointer = 3;
  double na = trendwriter::DoubleFromBits(trendwriter::kNaBits);
  double gated = trendwriter::DoubleFromBits(trendwriter::kGatedBits);
  std::string marked = dir.Write("MARKED.000", trendwriter::DataHeaderBytes(wide) +
                                                   trendwriter::Samples8Bytes({na, 1.5, gated}));
  std::string allNa = dir.Write(
      "ALLNA.000", trendwriter::DataHeaderBytes(wide) + trendwriter::Samples8Bytes({na, na, na}));
  trendwriter::DataHeaderFields event = clitest::TankFields(5);
  event.HistoryType = 4;
  event.EndEvNo = 10;
  // The first record shows how its time is listed: 1104660000 s since 1970 plus 11644473600 s
  // between 1601 and 1970 is 12749133600 s, and with the 123 ms that makes 12749133600123.
  std::string events = dir.Write(
      "EVENT.000", trendwriter::DataHeaderBytes(event) +
                       trendwriter::Events12Bytes({{7, 1104660000, 123}, {8, 1104660001, 0}}));
  const struct {
    std::string path;
    std::vector<std::string> options;
    // The engine's argument for the same request as the options: -1 goes with --last, which for
    // 40000 samples lists the page from 32769. A start past the end, 65537, gives one line of
    // message instead of samples.
    int32_t start;
    // Hidden samples keep their numbers: in MARKED.000 the one valid value is still listed as
    // "2.". When nothing is left, the message line takes its place.
    bool hide;
    int lines;
    std::string firstLine;
  } cases[] = {
      {small, {}, 1, false, 3, "1. 01/01/2005 00:00:00.000 GMT\t"},
      {big, {}, 1, false, 32768, "1. "},
      {big, {"--page-start", "32769"}, 32769, false, 40000 - 32768, "32769. "},
      {big, {"--last"}, -1, false, 40000 - 32768, "32769. "},
      {big, {"--page-start", "65537"}, 65537, false, 1, "No valid samples to display"},
      {marked, {}, 1, false, 3, "1. "},
      {marked, {"--hide-invalid"}, 1, true, 1, "2. "},
      {allNa, {"--hide-invalid"}, 1, true, 1, "No valid samples to display"},
      {events, {}, 1, false, 2, "1. 12749133600123 [01/02/2005 10:00:00.123 GMT]\t"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"samples", c.path};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.path + (c.options.empty() ? "" : " " + c.options[0]));
    CliResult run = RunCli(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ListedInProcess(c.path, c.start, c.hide));
    EXPECT_EQ(clitest::Lines(run.out), c.lines);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(run.out.rfind(c.firstLine, 0), 0u) << run.out.substr(0, 80);
  }
}

// The report of this file fails on its Format; its samples are still listed.
TEST(CliSamples, AFieldTheReportCannotShowDoesNotStopTheListing) {
  trendwriter::TempDir dir;
  trendwriter::DataHeaderFields fields = clitest::TankFields(5);
  fields.Format = 0x0202;
  std::string path =
      dir.Write("BAD.000", trendwriter::DataHeaderBytes(fields) + trendwriter::Samples2Bytes({7}));
  CliResult run = RunCli({"samples", path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ListedInProcess(path, 1, false));
  EXPECT_EQ(clitest::Lines(run.out), 1);
}

TEST(CliSamples, AnUnknownHistoryTypeIsShownAndFails) {
  trendwriter::TempDir dir;
  trendwriter::DataHeaderFields fields = clitest::TankFields(5);
  // The same value makes the stats command fail with this message too, so a change of its wording
  // touches both tests.
  fields.HistoryType = 2;
  std::string path = dir.Write(
      "ODD.000", trendwriter::DataHeaderBytes(fields) + trendwriter::Samples2Bytes({1, 2}));
  CliResult run = RunCli({"samples", path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "korvane-cli: Unknown history type:2: " + path + "\n");
}

TEST(CliSamples, MissingFile) {
  trendwriter::TempDir dir;
  CliResult run = RunCli({"samples", dir.PathOf("NOPE.000")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "korvane-cli: File does not exist: " + dir.PathOf("NOPE.000") + "\n");
}

// Ctrl-C cancels at the next progress point, sample 1000: the 999 lines before
// it are kept.
TEST(CliSamples, InterruptCancelsAtTheNextProgressPoint) {
  trendwriter::TempDir dir;
  // More than 1000 samples, so the progress point is reached, and fewer than 32768, so the whole
  // trend fits on one page.
  std::string path = dir.Write("BIG.000", TankDataBytes(Ramp(5000)));
  CliRunOptions interrupted;
  interrupted.sigintPending = true;
  CliResult run = RunCli({"samples", path}, interrupted);
  // The shell convention for a program ended by a signal: 128 plus 2, the number of SIGINT.
  EXPECT_EQ(run.status, 130);
  EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
  EXPECT_EQ(clitest::Lines(run.out), 999);
  std::string all = ListedInProcess(path, 1, false);
  // An empty output would also pass as a prefix; the count of 999 above rules that out.
  EXPECT_EQ(all.compare(0, run.out.size(), run.out), 0) << "the lines kept are the first ones";
}

}  // namespace

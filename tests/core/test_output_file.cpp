/*
 * Checks how an output file comes to stand under its target name: text goes to a temporary first,
 * and a commit, a cancel, a discard or plain destruction decides what the target holds afterwards.
 * The fixture gives each test its own folder and sets FileFaults, whose static switches choose the
 * kind of temporary, make writes fail and let another writer step in. Because those switches
 * outlive a test, they are reset on both sides of it. Most tests finish by comparing the whole
 * folder listing, so a leftover temporary fails them even when the target's bytes are right.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileFaults.h"
#include "OutputFile.h"
#include "TestSupport.h"
#include "TrendError.h"
#include "TrendWriter.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ErrorNumberOf;
using trendwriter::ReadFileBytes;

// The stream is a temporary object, destroyed at the end of the statement, so the bytes are
// flushed and the file is closed on return. An existing file is truncated and keeps its identity.
void WriteAt(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  // Hidden names are listed too, which is what lets the tests see a named temporary.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives names in no set order; sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test runs twice: with an unnamed file, and with the hidden temporary
// name that file systems without unnamed files get.
class OutputFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The reset comes before the parameter is applied, so that the parameter's value is the one
    // that stands.
    FileFaults::Reset();
    FileFaults::namedTemporary = GetParam();
    target = dir.PathOf("out.csv");
  }
  // Clears what a test leaves set, such as failWriteAfterBytes or the beforePlace hook, before the
  // next test opens a file.
  void TearDown() override { FileFaults::Reset(); }

  std::vector<std::string> Names() const { return NamesIn(dir.Path()); }

  trendwriter::TempDir dir;
  std::string target;
};

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST_P(OutputFileTest, TheTargetNameAppearsOnlyWhenCommittedAndWhole) {
  OutputFile output(target, ReplaceRule::KeepExisting);
  output.Text().Write("line 1\r\n");
  // With the first line flushed, the target is looked for after output was pushed on, not merely
  // before anything happened.
  output.Text().Flush();
  EXPECT_FALSE(fs::exists(target));
  const std::vector<std::string> meanwhile = Names();
  EXPECT_EQ(meanwhile.size(), GetParam() ? 1u : 0u);
  if (GetParam()) {
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(meanwhile[0].rfind(".korvane-", 0), 0u) << meanwhile[0];
  }
  output.Text().Write("line 2\r\n");
  output.Commit();
  EXPECT_EQ(ReadFileBytes(target), "line 1\r\nline 2\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
}

// A cancelled output keeps what it wrote only where no file stood; over an old
// file (the one the user agreed to replace) it leaves that file as it was.
TEST_P(OutputFileTest, ACancelNeverCostsAnOldFile) {
  // An old file under KeepExisting has no row, because there the constructor already raises and no
  // output exists to cancel.
  const struct {
    bool old;
    ReplaceRule rule;
    bool kept;
    std::string content;
  } cases[] = {
      {false, ReplaceRule::KeepExisting, true, "partial"},
      {false, ReplaceRule::ReplaceAgreed, true, "partial"},
      {true, ReplaceRule::ReplaceAgreed, false, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.old ? "over an old file" : "no file") +
                 (c.rule == ReplaceRule::ReplaceAgreed ? ", agreed to replace" : ""));
    // Takes away the target left by the previous case; otherwise the second row would find
    // "partial" standing and count as a replacement.
    fs::remove(target);
    if (c.old) dir.Write("out.csv", "old");
    OutputFile output(target, c.rule);
    EXPECT_EQ(output.ReplacesAFile(), c.old);
    output.Text().Write("partial");
    EXPECT_EQ(output.CommitCancelled(), c.kept);
    EXPECT_EQ(ReadFileBytes(target), c.content);
    // The output is still alive here, so CommitCancelled itself must have cleared the temporary,
    // not the destructor.
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
  }
}

TEST_P(OutputFileTest, AnOutputGivenUpLeavesNothingAndKeepsTheOldFile) {
  {
    // Neither Commit nor Discard is called: leaving the scope is the whole test, and the
    // destructor has to clear up.
    OutputFile output(target, ReplaceRule::KeepExisting);
    output.Text().Write("never seen");
  }
  EXPECT_TRUE(Names().empty());

  dir.Write("out.csv", "old");
  {
    OutputFile output(target, ReplaceRule::ReplaceAgreed);
    output.Text().Write("never seen");
    // The destructor still runs after this, on an output already given up, and must leave the old
    // file alone as well.
    output.Discard();
  }
  EXPECT_EQ(ReadFileBytes(target), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});

  // A write that fails while the output is put in place gives it up as well.
  FileFaults::failWriteAfterBytes = 3;
  OutputFile failing(target, ReplaceRule::ReplaceAgreed);
  failing.Text().Write("more than three bytes");
  // Only Commit is wrapped, so Write has to accept the text without raising. The 21 bytes pass the
  // limit of 3 while being put in place, and the error surfaces here.
  EXPECT_EQ(ErrorNumberOf([&] { failing.Commit(); }), kErrDiskFull);
  EXPECT_EQ(ReadFileBytes(target), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
}

// What another writer does between the open and the commit, and what the rule
// makes of it.
TEST_P(OutputFileTest, TheRuleDecidesOverAFileThatAppearedOrChangedMeanwhile) {
  enum class Meanwhile { Nothing, Creates, Replaces, Removes };
  struct Case {
    const char* what;
    ReplaceRule rule;
    bool existed;
    Meanwhile other;
    int error;             // 0: put in place
    std::string standing;  // the target's bytes afterwards
  };
  const Case cases[] = {
      {"new file", ReplaceRule::KeepExisting, false, Meanwhile::Nothing, 0, "mine"},
      {"new file, another got there first", ReplaceRule::KeepExisting, false, Meanwhile::Creates,
       kErrFileAlreadyExists, "theirs"},
      {"agreed replace", ReplaceRule::ReplaceAgreed, true, Meanwhile::Nothing, 0, "mine"},
      {"agreed replace, another replaced it first", ReplaceRule::ReplaceAgreed, true,
       Meanwhile::Replaces, kErrFileAlreadyExists, "theirs"},
      {"agreed replace, another removed it", ReplaceRule::ReplaceAgreed, true, Meanwhile::Removes,
       0, "mine"},
      {"replace with nothing there, another created it", ReplaceRule::ReplaceAgreed, false,
       Meanwhile::Creates, kErrFileAlreadyExists, "theirs"},
  };
  // Static, because the hook captures nothing and can use only variables that need no capture.
  static Meanwhile other;
  static std::string otherFolder;
  // Installed once for all cases. It acts on whatever other holds at that moment, so each case
  // sets other before it commits.
  FileFaults::beforePlace = [](const std::string& path) {
    if (other == Meanwhile::Creates) WriteAt(path, "theirs");
    if (other == Meanwhile::Removes) fs::remove(path);
    if (other == Meanwhile::Replaces) {
      // Renaming a second file over the target puts a different file under the name, where writing
      // in place would only change the old file's bytes. The rename also uses up theirs.tmp, so
      // the listing still shows out.csv alone.
      const std::string theirs = otherFolder + "/theirs.tmp";
      WriteAt(theirs, "theirs");
      fs::rename(theirs, path);
    }
  };
  otherFolder = dir.Path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(target);
    if (c.existed) dir.Write("out.csv", "old");
    other = c.other;
    // Opened after the old file is in place, since the outcome depends on what stood there at the
    // open. In the fourth row "old" is there now, the hook swaps in "theirs", and Commit must
    // refuse and leave "theirs".
    OutputFile output(target, c.rule);
    output.Text().Write("mine");
    const int error = ErrorNumberOf([&] { output.Commit(); });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ReadFileBytes(target), c.standing);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"}) << "no temporary file is left";
  }
}

TEST_P(OutputFileTest, KeepingAnExistingFileFailsBeforeAnythingIsWritten) {
  dir.Write("out.csv", "old");
  try {
    OutputFile output(target, ReplaceRule::KeepExisting);
    // Reached only if the constructor did not raise.
    ADD_FAILURE() << "opened over an existing file";
  } catch (const TrendError& e) {
    EXPECT_EQ(e.Number(), kErrFileAlreadyExists);
    EXPECT_EQ(e.Message(), "Error #58 File already exists: " + target);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
}

TEST_P(OutputFileTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  const std::string elsewhere = dir.Write("elsewhere.txt", "keep me");
  // The link text is relative, so it resolves against the link's own folder and points at the file
  // written above.
  fs::create_symlink("elsewhere.txt", target);
  OutputFile output(target, ReplaceRule::ReplaceAgreed);
  output.Text().Write("mine");
  output.Commit();
  // Reading the target would give "mine" even if the bytes had gone through the link; this check
  // and the one on elsewhere tell the two apart.
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(ReadFileBytes(target), "mine");
  EXPECT_EQ(ReadFileBytes(elsewhere), "keep me");
}

TEST_P(OutputFileTest, APlaceThatCannotTakeAFileIsReportedAtTheOpen) {
  dir.Write("plain", "x");
  struct Case {
    std::string path;
    int error;
  };
  // In order: the folder is missing, a plain file stands where a folder is needed, the path ends
  // without a file name, and the path is empty. ReplaceAgreed is used so that the rule about
  // existing files cannot be what raises.
  const Case cases[] = {
      {dir.PathOf("missing/out.csv"), kErrFileNotFound},
      {dir.PathOf("plain/out.csv"), kErrPathFileAccess},
      {dir.Path() + "/", kErrPathFileAccess},
      {"", kErrBadFileNameOrNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorNumberOf([&] { OutputFile output(c.path, ReplaceRule::ReplaceAgreed); }),
              c.error);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"plain"});
}

// What a signal handler calls before the program ends: the hidden name goes.
TEST(OutputFileSignals, ThePendingHiddenFileCanBeRemovedFromASignalHandler) {
  FileFaults::Reset();
  FileFaults::namedTemporary = true;
  trendwriter::TempDir dir;
  {
    OutputFile output(dir.PathOf("out.csv"), ReplaceRule::KeepExisting);
    EXPECT_EQ(NamesIn(dir.Path()).size(), 1u);
    // Called directly, without a signal, while the output is still open. It takes no argument, so
    // it has to find the hidden name by itself. The destructor then runs with that name already
    // gone.
    RemovePendingOutput();
    EXPECT_TRUE(NamesIn(dir.Path()).empty());
  }
  FileFaults::Reset();
  EXPECT_TRUE(NamesIn(dir.Path()).empty());
}

}  // namespace

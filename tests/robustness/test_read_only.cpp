// The program never writes a trend file: opening, listing and exporting leave
// every trend file's bytes and times as they were, and every trend file is
// open for reading only while it is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TrendSeeds.h"

namespace {

using trendfuzz::RunResult;

struct FileState {
  std::string bytes;
  struct stat st {};
};

FileState StateOf(const std::string& path) {
  FileState state;
  EXPECT_TRUE(trendwriter::ReadFileBytes(path, state.bytes)) << path;
  EXPECT_EQ(::stat(path.c_str(), &state.st), 0) << path;
  return state;
}

void ExpectUnchanged(const std::string& path, const FileState& before) {
  const FileState after = StateOf(path);
  EXPECT_EQ(after.bytes, before.bytes) << path;
  EXPECT_EQ(after.st.st_size, before.st.st_size) << path;
  EXPECT_EQ(after.st.st_mode, before.st.st_mode) << path;
  EXPECT_EQ(after.st.st_mtim.tv_sec, before.st.st_mtim.tv_sec) << path;
  EXPECT_EQ(after.st.st_mtim.tv_nsec, before.st.st_mtim.tv_nsec) << path;
  EXPECT_EQ(after.st.st_ctim.tv_sec, before.st.st_ctim.tv_sec) << path;
  EXPECT_EQ(after.st.st_ctim.tv_nsec, before.st.st_ctim.tv_nsec) << path;
}

// At every progress update the engine still holds the trend file it reads:
// look at the access mode of every descriptor into the folder that leads to
// one of the trend files (the export's own output is not one).
class AccessModeWatcher : public trendfuzz::WatchingProgress {
 public:
  AccessModeWatcher(std::string folder, const std::vector<trendfuzz::TrendFile>& files)
      : folder_(std::move(folder)) {
    for (const trendfuzz::TrendFile& file : files) trendPaths_.push_back(file.path);
    onUpdate = [this] { Look(); };
  }
  int trendDescriptorsSeen = 0;
  std::vector<std::string> writable;

 private:
  void Look() {
    for (const trendfuzz::OpenDescriptor& d : trendfuzz::DescriptorsInto(folder_)) {
      if (std::find(trendPaths_.begin(), trendPaths_.end(), d.target) == trendPaths_.end()) {
        continue;
      }
      ++trendDescriptorsSeen;
      if (d.accessMode != O_RDONLY) writable.push_back(d.target);
    }
  }
  std::string folder_;
  std::vector<std::string> trendPaths_;
};

// The checks rewrite each input over the last one's file and compare what a
// trend file holds afterwards with the input's bytes.
TEST(ReadOnly, AnInputWrittenOverALongerOneHoldsOnlyItsOwnBytes) {
  trendwriter::TempDir dir;
  const std::string path = dir.PathOf("TREND.000");
  ASSERT_TRUE(trendwriter::RewriteFileBytes(path, std::string(5000, 'a')));
  const std::string input = "bb-bb";
  ASSERT_TRUE(trendwriter::RewriteFileBytes(path, input));
  EXPECT_EQ(trendwriter::ReadFileBytes(path), input);
  struct Case {
    std::string expected;
    bool holds;
  };
  const Case cases[] = {{input, true},    {"bb-b", false},        {input + "b", false},
                        {"bb-bc", false}, {std::string(), false}, {std::string(5000, 'a'), false}};
  for (const Case& c : cases) EXPECT_EQ(trendwriter::FileHoldsBytes(path, c.expected), c.holds);
  EXPECT_FALSE(trendwriter::FileHoldsBytes(dir.PathOf("MISSING.000"), ""));
}

TEST(ReadOnly, ABinaryFileHoldsItsTrendFileForReadingOnly) {
  trendwriter::TempDir dir;
  const std::string path = dir.PathOf("TREND.000");
  trendwriter::WriteFileBytes(path, trendseeds::DataFileBytes(6, true));
  BinaryFile file(path);
  const std::vector<trendfuzz::OpenDescriptor> open = trendfuzz::DescriptorsInto(dir.Path());
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].target, path);
  EXPECT_EQ(open[0].accessMode, O_RDONLY);
}

TEST(ReadOnly, OpeningListingAndExportingEveryLayoutChangesNoTrendFile) {
  trendwriter::TempDir dir;
  for (const trendseeds::Seed& seed : trendseeds::TrendSeeds()) {
    SCOPED_TRACE(seed.name);
    const std::vector<trendfuzz::TrendFile> files = trendfuzz::LayOutTrend(dir, seed.bytes);
    std::vector<FileState> before;
    for (const trendfuzz::TrendFile& file : files) {
      ASSERT_EQ(::chmod(file.path.c_str(), 0444), 0);
      before.push_back(StateOf(file.path));
    }
    const std::vector<std::string> names = trendfuzz::FolderNames(dir.Path());
    const std::string csvPath = dir.PathOf("TREND.csv");

    AccessModeWatcher watcher(dir.Path(), files);
    for (std::size_t i = 1; i < files.size(); ++i) {
      const RunResult listed =
          trendfuzz::CheckDataFile(files[i].path, dir.PathOf("lines.csv"), &watcher);
      EXPECT_TRUE(listed.Clean()) << listed.Describe();
    }
    const RunResult exported = trendfuzz::CheckTrendExport(files[0].path, csvPath, &watcher);
    EXPECT_TRUE(exported.Clean()) << exported.Describe();
    EXPECT_EQ(exported.outcome, ExportOutcome::Saved);

    for (std::size_t i = 0; i < files.size(); ++i) ExpectUnchanged(files[i].path, before[i]);
    std::vector<std::string> after = trendfuzz::FolderNames(dir.Path());
    std::erase(after, "TREND.csv");
    std::erase(after, "lines.csv");
    EXPECT_EQ(after, names);
    EXPECT_TRUE(watcher.writable.empty()) << ::testing::PrintToString(watcher.writable);
    if (files.size() > 1) {
      EXPECT_GT(watcher.trendDescriptorsSeen, 0) << "the watcher saw nothing";
    }
  }
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FileFaults.h"
#include "FileTools.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

TEST(PathParts, FileNameAndFolder) {
  const struct {
    const char* path;
    const char* name;
    const char* folder;
  } cases[] = {
      {"/data/PLANT.csv", "PLANT.csv", "/data"},
      {"PLANT.csv", "PLANT.csv", "."},
      {"/PLANT.csv", "PLANT.csv", "/"},
      {"/a.b/c/", "", "/a.b/c"},
      {"", "", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
  }
}

TEST(FileExtension, TextAfterLastDotOfWholePath) {
  const std::pair<std::string, std::string> cases[] = {
      {"/data/TREND.HST", "HST"}, {"/data/trend.hst", "hst"}, {"/a.b/file", "b/file"}, {"file", ""},
      {"/data/t.001", "001"},     {"archive.tar.gz", "gz"},   {"ends.", ""},           {"", ""},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(FileExtension(path), extension) << path;
}

TEST(StripExtension, OnlyADotInTheFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"/data/t.HST", "/data/t"},
      {"/a.b/file", "/a.b/file"},
      {"t.HST", "t"},
      {"file", "file"},
      {"/data/archive.tar.gz", "/data/archive.tar"},
      {"/data/.hidden", "/data/"},
      {"", ""},
  };
  for (const auto& [path, stripped] : cases) EXPECT_EQ(StripExtension(path), stripped) << path;
}

class FileToolsOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korvane-filetools-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Make(const std::string& name) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << "x";
    return path.string();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(FileToolsOnDisk, ExistsOnlyForRegularFiles) {
  const std::string file = Make("TREND.HST");
  fs::create_directory(Path("folder.HST"));
  fs::create_symlink(file, Path("link.HST"));
  fs::create_symlink(Path("gone"), Path("dangling.HST"));

  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(FileExists(Path("link.HST")));
  EXPECT_FALSE(FileExists(Path("folder.HST")));
  EXPECT_FALSE(FileExists(dir_.string()));
  EXPECT_FALSE(FileExists(Path("missing.HST")));
  EXPECT_FALSE(FileExists(Path("dangling.HST")));
  EXPECT_FALSE(FileExists(""));
  // A C call would see only the part before the NUL, which is an existing file.
  EXPECT_FALSE(FileExists(file + "\0.000"s));
}

TEST_F(FileToolsOnDisk, PatternsMatchFilesButNotFolders) {
  fs::create_directory(Path("only-a-folder.000"));
  EXPECT_FALSE(FileExists(Path("*")));
  EXPECT_FALSE(FileExists(Path("*.000")));

  Make("TREND.001");
  EXPECT_TRUE(FileExists(Path("*")));
  EXPECT_TRUE(FileExists(Path("*.001")));
  EXPECT_TRUE(FileExists(Path("TREND.00?")));
  EXPECT_FALSE(FileExists(Path("TREND.0?")));
  EXPECT_FALSE(FileExists(Path("*.HST")));
}

TEST_F(FileToolsOnDisk, NamesHoldingPatternCharactersAreFoundLiterally) {
  for (const std::string name : {"a[1].HST", "what?.HST", "star*.HST", "back\\slash.HST"}) {
    EXPECT_TRUE(FileExists(Make(name))) << name;
  }
  // A backslash is part of the name, not an escape of the pattern.
  EXPECT_TRUE(FileExists(Path("back\\sl*")));
  // The pattern "[1]" would match "1", not the name itself.
  EXPECT_FALSE(FileExists(Path("b[1].HST")));
  Make("b1.HST");
  EXPECT_TRUE(FileExists(Path("b[1].HST")));
}

TEST_F(FileToolsOnDisk, RemoveFileReportsWhetherItDeleted) {
  const std::string file = Make("TREND.csv");
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(RemoveFile(file));

  fs::create_directory(Path("folder"));
  EXPECT_FALSE(RemoveFile(Path("folder")));
  EXPECT_TRUE(fs::is_directory(Path("folder")));

  // No pattern expansion: "*" names no file here, and nothing else goes.
  const std::string keep = Make("keep.csv");
  EXPECT_FALSE(RemoveFile(Path("*.csv")));
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_FALSE(RemoveFile(""));
}

// Whether a file can be created there, found by creating one.
bool CanCreate(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(path.c_str());
  return true;
}

TEST_F(FileToolsOnDisk, NewFileRefusalNamesWhatCreatingWouldMeet) {
  EXPECT_EQ(NewFileRefusal(Path("PLANT.csv")), 0);
  EXPECT_FALSE(fs::exists(Path("PLANT.csv"))) << "nothing is created";
  EXPECT_EQ(NewFileRefusal(Path("missing/PLANT.csv")), 53);
  Make("plain");
  EXPECT_EQ(NewFileRefusal(Path("plain/PLANT.csv")), 75);
  EXPECT_EQ(NewFileRefusal(""), 52);

  // A folder without write permission: refused exactly when creating fails
  // (a privileged user may still create files there).
  fs::create_directory(Path("archive"));
  fs::permissions(Path("archive"), fs::perms::owner_read | fs::perms::owner_exec);
  const std::string inArchive = Path("archive/PLANT.csv");
  EXPECT_EQ(NewFileRefusal(inArchive) == 0, CanCreate(inArchive));
  if (::geteuid() != 0) {
    EXPECT_EQ(NewFileRefusal(inArchive), 70);
  }
  fs::permissions(Path("archive"), fs::perms::owner_all);

  // The test hook stands for a folder that refuses everyone.
  FileFaults::refuseCreate = [](const std::string&) { return EROFS; };
  EXPECT_EQ(NewFileRefusal(Path("PLANT.csv")), 70);
  FileFaults::Reset();
}

}  // namespace

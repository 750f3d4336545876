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

// The pattern test is for names the user typed; RegularFileExists takes a
// name as it stands, and a FolderLookup of the folder answers the same for the
// names in it (by its descriptor, or by whole paths when the folder cannot be
// opened).
TEST_F(FileToolsOnDisk, RegularFileExistsNeverTakesTheNameAsAPattern) {
  Make("b1.HST");
  fs::create_directory(Path("folder"));
  fs::create_symlink(Path("b1.HST"), Path("link"));
  fs::create_symlink(Path("gone"), Path("dangling"));
  const std::pair<std::string, bool> cases[] = {
      {"b1.HST", true},    {"b[1].HST", false}, {"b?.HST", false},
      {"*", false},        {"folder", false},   {"link", true},
      {"dangling", false}, {"", false},         {"b1.HST/", false},
  };
  FolderLookup folder(dir_.string());
  FolderLookup missing(Path("no such folder"));
  for (const auto& [name, exists] : cases) {
    EXPECT_EQ(RegularFileExists(name.empty() ? name : Path(name)), exists) << name;
    EXPECT_EQ(folder.RegularFileExists(name), exists) << name;
    EXPECT_FALSE(missing.RegularFileExists(name)) << name;
  }
}

// After a few missing names a lookup reads the folder's names once and answers
// plain names that none of them matches without looking them up; every other
// answer is RegularFileExists's. A folder whose names it cannot take (one
// beyond ASCII, too many) is looked up name by name throughout.
TEST_F(FileToolsOnDisk, AFolderLookupAnswersAsBeforeOnceItHasReadTheNames) {
  struct Case {
    const char* folder;
    std::string extra;  // one more name in the folder ("" none), or many
    bool namesRead;
  };
  const Case cases[] = {
      {"plain", "", true}, {"beyond", "Tr\xc3\xa9nd.000", false}, {"many", "many", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    fs::create_directory(Path(c.folder));
    const auto in = [&](const std::string& name) {
      return Path(std::string(c.folder) + "/" + name);
    };
    std::ofstream(in("T.005")) << "x";
    std::ofstream(in("t.006")) << "x";
    std::ofstream(in("T~1.007")) << "x";
    std::ofstream(in("T 8.008")) << "x";
    fs::create_directory(in("T.009"));
    fs::create_symlink(in("T.005"), in("T.010"));
    fs::create_symlink(in("gone"), in("T.011"));
    if (c.extra == "many") {
      for (std::size_t i = 0; i <= FolderLookup::kMostListedNames; ++i) {
        std::ofstream(in("F" + std::to_string(i))) << "";
      }
    } else if (!c.extra.empty()) {
      std::ofstream(in(c.extra)) << "x";
    }
    FolderLookup folder(Path(c.folder));
    const std::string names[] = {"T.000", "T.001", "T.002",   "T.003",   "T.004", "T.005",
                                 "T.006", "t.006", "T~1.007", "T 8.008", "T.009", "T.010",
                                 "T.011", "T.012", "t.005",   "T.005/",  "..",    "."};
    for (const std::string& name : names) {
      EXPECT_EQ(folder.RegularFileExists(name), RegularFileExists(in(name))) << name;
    }
    // The names as they stood when read: a file made since is not among them.
    std::ofstream(in("T.013")) << "x";
    EXPECT_EQ(folder.RegularFileExists("T.013"), !c.namesRead);
    EXPECT_TRUE(folder.RegularFileExists("T.005"));
  }
}

TEST_F(FileToolsOnDisk, ResolvedPathFollowsLinksEvenDanglingOnes) {
  const std::string real = fs::canonical(dir_).string();
  fs::create_directory(Path("sub"));
  Make("there");
  fs::create_symlink("there", Path("toThere"));
  fs::create_symlink("../missing", Path("sub/up"));
  fs::create_symlink("sub/up", Path("viaSub"));
  fs::create_symlink("loopB", Path("loopA"));
  fs::create_symlink("loopA", Path("loopB"));
  fs::create_symlink(real + "/sub", Path("subLink"));
  const std::pair<std::string, std::string> cases[] = {
      {Path("new.csv"), real + "/new.csv"},
      {Path("toThere"), real + "/there"},
      {Path("viaSub"), real + "/missing"},
      {Path("subLink/../sub/x"), real + "/sub/x"},
      {Path("loopA"), ""},
      {Path("no/such/x"), ""},
  };
  for (const auto& [path, resolved] : cases) EXPECT_EQ(ResolvedPath(path), resolved) << path;
}

TEST_F(FileToolsOnDisk, InspectPathTellsTheNameFromWhatItLeadsTo) {
  Make("file");
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", Path("toPipe"));
  fs::create_symlink("missing", Path("dangling"));
  using Kind = PathState::Kind;
  struct Case {
    std::string path;
    bool exists, isLink;
    Kind kind;
    int error;
  };
  const Case cases[] = {
      {Path("file"), true, false, Kind::RegularFile, 0},
      {Path("toPipe"), true, true, Kind::Pipe, 0},
      {Path("dangling"), true, true, Kind::Missing, 0},
      {Path("missing"), false, false, Kind::Missing, 0},
      {dir_.string(), true, false, Kind::Folder, 0},
      {"/dev/null", true, false, Kind::Device, 0},
      {Path(std::string(300, 'n')), false, false, Kind::Missing, ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathState state = InspectPath(c.path);
    EXPECT_EQ(state.exists, c.exists);
    EXPECT_EQ(state.isLink, c.isLink);
    EXPECT_EQ(state.kind, c.kind);
    EXPECT_EQ(state.error, c.error);
  }
  EXPECT_EQ(MissingFileMessage(Path(std::string(300, 'n'))),
            "File name too long: " + Path(std::string(300, 'n')));
  EXPECT_EQ(MissingFileMessage(Path("missing")), "File does not exist:" + Path("missing"));
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "BinaryFile.h"
#include "FileFaults.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "TrendError.h"
#include "TrendWriter.h"

using trendwriter::ReadFileBytes;
using trendwriter::TempDir;

namespace {

using testsupport::ExpectError;

// Every test leaves the hooks as it found them, also when it fails.
class FileObjects : public ::testing::Test {
 protected:
  void SetUp() override { openAtStart_ = OpenFileCount(); }
  void TearDown() override {
    FileFaults::Reset();
    EXPECT_EQ(OpenFileCount(), openAtStart_) << "a file was left open";
  }
  TempDir dir_;
  int openAtStart_ = 0;
};

TEST_F(FileObjects, BinaryReadsZeroFillWhatLiesPastTheEnd) {
  BinaryFile f(dir_.Write("d.000", "abcdef"));
  EXPECT_EQ(f.Length(), 6);
  struct Case {
    int64_t offset;
    std::size_t size;
    std::string expected;
  } cases[] = {
      {0, 6, "abcdef"},
      {4, 5, std::string("ef\0\0\0", 5)},  // straddles the end
      {6, 3, std::string(3, '\0')},
      {1000000, 4, std::string(4, '\0')},
      {2, 0, ""},
  };
  for (const Case& c : cases) {
    std::string buf(c.size, '\x7F');
    f.ReadAt(c.offset, buf.data(), c.size);
    EXPECT_EQ(buf, c.expected) << c.offset;
  }
}

TEST_F(FileObjects, BinarySequentialReadAdvancesFromThePosition) {
  BinaryFile f(dir_.Write("d.000", "0123456789"));
  EXPECT_EQ(f.Position(), 0);
  char buf[4];
  f.Seek(7);
  f.Read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), std::string("789\0", 4));
  EXPECT_EQ(f.Position(), 11);  // past the end, as many bytes as asked
  f.ReadAt(0, buf, 2);          // absolute reads leave the position alone
  EXPECT_EQ(f.Position(), 11);
}

// Reads after LeaveAccessTime give the same bytes and leave an access time
// older than the last change as it was (a read would set it where the file
// system keeps access times, as here); a closed file has none to leave.
TEST_F(FileObjects, BinaryReadsCanLeaveTheAccessTime) {
  const std::string path = dir_.Write("d.000", "0123456789");
  const struct timespec times[2] = {{1'000'000'000, 0}, {UTIME_OMIT, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  BinaryFile f(path);
  ASSERT_TRUE(f.LeaveAccessTime());  // the file is this process's own
  char buf[4];
  f.ReadAt(3, buf, 4);
  EXPECT_EQ(std::string(buf, 4), "3456");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1'000'000'000);
  f.Close();
  EXPECT_FALSE(f.LeaveAccessTime());
}

TEST_F(FileObjects, BinaryOpenFailuresCarryTheirNumbers) {
  const std::string file = dir_.Write("plain.txt", "x");
  ExpectError(
      53, [&] { BinaryFile f(dir_.PathOf("missing.000")); }, "missing");
  ExpectError(
      53, [&] { BinaryFile f(dir_.PathOf("nofolder/t.000")); }, "missing folder");
  ExpectError(
      75, [&] { BinaryFile f(dir_.Path()); }, "folder");
  ExpectError(
      75, [&] { BinaryFile f(file + "/inside"); }, "file used as a folder");
  ExpectError(
      75, [&] { BinaryFile f(dir_.PathOf(std::string(5000, 'n'))); }, "name too long");
  ExpectError(
      52, [&] { BinaryFile f(""); }, "empty path");
  try {
    BinaryFile f(dir_.PathOf("missing.000"));
  } catch (const TrendError& e) {
    EXPECT_EQ(e.Message(), "Error #53 File not found: " + dir_.PathOf("missing.000"));
  }
}

TEST_F(FileObjects, BinaryOpenOfAPipeFailsInsteadOfWaitingForAWriter) {
  const std::string pipe = dir_.PathOf("pipe.000");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ExpectError(75, [&] { BinaryFile f(pipe); });
}

TEST_F(FileObjects, BinaryOpenWithoutReadPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string path = dir_.Write("locked.000", "x");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  ExpectError(70, [&] { BinaryFile f(path); });
}

// Another program changes the file between two reads of one open: a reader
// must not take the bytes that went missing for zeros, nor mix old and new.
TEST_F(FileObjects, BinaryFileChangedWhileReadEndsTheWorkNamingIt) {
  struct Case {
    const char* what;
    void (*change)(const std::string& path);
  } cases[] = {
      {"cut short", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 300), 0); }},
      {"cut to nothing", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); }},
      {"grown", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 2000), 0); }},
      {"rewritten in place",
       [](const std::string& p) { trendwriter::WriteFileBytes(p, std::string(1000, 'b')); }},
  };
  const std::string path = dir_.PathOf("d.000");
  const std::string changed = "Error #57 Device I/O error: " + path + " changed while it was read";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("d.000", std::string(1000, 'a'));
    // A modification time well before the change, as the clock that stamps
    // files ticks only every few milliseconds.
    const timespec old[2] = {{1'000'000, 0}, {1'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    BinaryFile f(path);
    char buf[100];
    f.ReadAt(0, buf, sizeof buf);
    c.change(path);
    for (const int64_t at : {int64_t{0}, int64_t{500}}) {
      try {
        f.ReadAt(at, buf, sizeof buf);
        ADD_FAILURE() << "read at " << at << " after the change";
      } catch (const TrendError& e) {
        EXPECT_EQ(e.Message(), changed);
        EXPECT_EQ(e.File(), path);
      }
    }
    ExpectError(
        57, [&] { f.Length(); }, "length");
  }
}

// The same change met by one read from the fault hook, at a chosen offset.
TEST_F(FileObjects, BinaryFileCutShortByTheReadHookAtAChosenOffset) {
  static std::string victim;
  victim = dir_.Write("d.000", std::string(1000, 'a'));
  FileFaults::beforeRead = [](const std::string& p, int64_t offset) {
    if (p == victim && offset >= 400) {
      ASSERT_EQ(::truncate(p.c_str(), 450), 0);
    }
  };
  BinaryFile f(victim);
  char buf[100];
  EXPECT_NO_THROW(f.ReadAt(300, buf, sizeof buf));
  ExpectError(
      57, [&] { f.ReadAt(400, buf, sizeof buf); }, "straddles the new end");
}

// Work planned on one open (sample counts, rows) and done on a later one
// must find the file it planned on.
TEST_F(FileObjects, BinaryReopenForPlannedWorkKnowsTheFileItPlannedOn) {
  const std::string path = dir_.Write("d.000", std::string(100, 'a'));
  FileIdentity planned;
  {
    BinaryFile first(path);
    planned = first.Identity();
    EXPECT_EQ(planned.size, 100);
  }
  EXPECT_NO_THROW(BinaryFile again(path, planned));
  // Replaced by another file of the same length under the same name.
  const std::string other = dir_.Write("other", std::string(100, 'a'));
  ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
  try {
    BinaryFile again(path, planned);
    ADD_FAILURE() << "a replaced file was taken for the planned one";
  } catch (const TrendError& e) {
    EXPECT_EQ(e.Message(), "Error #57 Device I/O error: " + path + " changed while it was read");
  }
}

TEST_F(FileObjects, BinaryReadFaultsAndUseAfterClose) {
  BinaryFile f(dir_.Write("d.000", std::string(100, 'a')));
  char buf[10];
  FileFaults::failReadAtOffset = 50;
  EXPECT_NO_THROW(f.ReadAt(40, buf, 10));  // ends just before the failing byte
  ExpectError(
      57, [&] { f.ReadAt(41, buf, 10); }, "touches the byte");
  ExpectError(
      57, [&] { f.ReadAt(500, buf, 1); }, "beyond it");
  FileFaults::Reset();
  ExpectError(
      52, [&] { f.ReadAt(-1, buf, 1); }, "negative offset");
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  ExpectError(
      52, [&] { f.ReadAt(0, buf, 1); }, "closed");
  ExpectError(
      52, [&] { f.Length(); }, "closed length");
  f.Close();  // a second close does nothing
}

TEST_F(FileObjects, OpenFileCountFollowsOpensClosesAndFailures) {
  const std::string path = dir_.Write("d.000", "x");
  {
    BinaryFile a(path);
    TextFile b(dir_.PathOf("out.csv"));
    EXPECT_EQ(OpenFileCount(), openAtStart_ + 2);
    a.Close();
    EXPECT_EQ(OpenFileCount(), openAtStart_ + 1);
  }
  EXPECT_EQ(OpenFileCount(), openAtStart_);
  ExpectError(75, [&] { BinaryFile f(dir_.Path()); });
  ExpectError(53, [&] { TextFile f(dir_.PathOf("no/out.csv")); });
  EXPECT_EQ(OpenFileCount(), openAtStart_);
}

TEST_F(FileObjects, TextWritesLandWhenClosed) {
  const std::string path = dir_.PathOf("out.csv");
  {
    TextFile out(path);
    out.Write("Time,Value\r\n");
    out.Write(std::string(300000, 'v'));  // larger than the buffer
    out.Write("\r\nend");
    EXPECT_EQ(out.BytesWritten(), 12 + 300000 + 5);
    out.Close();
    ExpectError(
        52, [&] { out.Write("late"); }, "write after close");
  }
  EXPECT_EQ(ReadFileBytes(path), "Time,Value\r\n" + std::string(300000, 'v') + "\r\nend");

  dir_.Write("old.csv", "old content that is longer");
  {
    TextFile again(dir_.PathOf("old.csv"));
    again.Write("new");
    again.Close();
  }
  EXPECT_EQ(ReadFileBytes(dir_.PathOf("old.csv")), "new");  // created anew
}

TEST_F(FileObjects, TextDiskFullIsRaisedByTheCloseThatFlushes) {
  const std::string path = dir_.PathOf("out.csv");
  TextFile out(path);
  FileFaults::failWriteAfterBytes = 10;
  out.Write("0123456789abcdef");  // buffered: nothing reaches the disk yet
  ExpectError(61, [&] { out.Close(); });
  EXPECT_FALSE(out.IsOpen());
  FileFaults::Reset();
  EXPECT_EQ(ReadFileBytes(path), "0123456789");  // the bytes that did land
}

TEST_F(FileObjects, TextFaultOnALargeWriteIsRaisedByTheWrite) {
  TextFile out(dir_.PathOf("out.csv"));
  FileFaults::failWriteAfterBytes = 1000;
  ExpectError(
      61, [&] { out.Write(std::string(400000, 'x')); }, "disk full");
  FileFaults::writeErrno = 5;  // EIO
  ExpectError(
      57, [&] { out.Write(std::string(400000, 'y')); }, "device error");
  FileFaults::Reset();
  out.Close();
}

TEST_F(FileObjects, TextCreateFailuresCarryTheirNumbers) {
  const std::string file = dir_.Write("plain.txt", "x");
  ExpectError(
      53, [&] { TextFile f(dir_.PathOf("nofolder/out.csv")); }, "missing folder");
  ExpectError(
      75, [&] { TextFile f(dir_.Path()); }, "folder");
  ExpectError(
      75, [&] { TextFile f(file + "/out.csv"); }, "file used as a folder");
  ExpectError(
      52, [&] { TextFile f(""); }, "empty path");
  if (::geteuid() != 0) {
    const std::string locked = dir_.Path() + "/locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    ExpectError(
        70, [&] { TextFile f(locked + "/out.csv"); }, "read-only folder");
  }
}

TEST_F(FileObjects, TextPlacedPiecesLandAtTheirOffsetsInAnyOrder) {
  const std::string path = dir_.PathOf("out.csv");
  {
    TextFile out(path);
    out.Write("head,");  // buffered: written out before the pieces
    const std::optional<int64_t> at = out.BeginPlaced();
    ASSERT_EQ(at, std::optional<int64_t>(5));
    std::size_t landed = 0;
    out.WriteAt(*at + 3, "def", landed);
    EXPECT_EQ(landed, 3u);
    out.WriteAt(*at, "abc", landed);
    out.WriteAt(*at + 6, "beyond", landed);
    out.EndPlaced(*at + 6, true);  // the text ends after "def"
    out.Write(",tail");
    EXPECT_EQ(out.BytesWritten(), 5 + 6 + 5);
    out.Close();
  }
  EXPECT_EQ(ReadFileBytes(path), "head,abcdef,tail");

  // The fault hook counts offsets as bytes written in order: a piece beyond
  // the limit lands up to it, and one before it lands whole.
  {
    TextFile out(path);
    const int64_t at = out.BeginPlaced().value();
    FileFaults::failWriteAfterBytes = 8;
    std::size_t landed = 0;
    ExpectError(
        61, [&] { out.WriteAt(at + 5, "56789", landed); }, "past the limit");
    EXPECT_EQ(landed, 3u);
    out.WriteAt(at, "01234", landed);
    EXPECT_EQ(landed, 5u);
    FileFaults::Reset();
    out.EndPlaced(at + 8, false);
    out.Close();
  }
  EXPECT_EQ(ReadFileBytes(path), "01234567");

  // A descriptor taken over may be shared with other writers, or opened for
  // appending: its bytes go in order only.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  TextFile taken(fd, path);
  EXPECT_EQ(taken.BeginPlaced(), std::nullopt);
  taken.Close();
}

TEST_F(FileObjects, TextRoomReservedAheadIsGivenBackAtTheEnd) {
  // A file made here gets its room on disk ahead of the writes; once closed
  // (or cut), no more blocks than its bytes need are left to it.
  const auto allocated = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return static_cast<int64_t>(st.st_blocks) * 512;
  };
  const std::string path = dir_.PathOf("out.csv");
  const std::string piece(300'000, 'x');
  TextFile out(path);
  // A file still smaller than one step is given no room beyond its bytes.
  for (int i = 0; i < 10; ++i) out.Write(piece);
  out.Flush();
  EXPECT_LE(allocated(path), static_cast<int64_t>(10 * piece.size() + 65'536));
  for (int i = 0; i < 20; ++i) out.Write(piece);
  out.Flush();
  if (allocated(path) < (int64_t{16} << 20)) GTEST_SKIP() << "no room reserved on this file system";
  const int64_t at = out.BeginPlaced().value();
  std::size_t landed = 0;
  out.WriteAt(at + 100, std::string(20'000'000, 'y'), landed);
  out.WriteAt(at, std::string(100, 'z'), landed);
  out.EndPlaced(at + 100, true);
  EXPECT_LE(allocated(path), at + 100 + 65'536);
  out.Write(piece);
  out.Close();
  EXPECT_EQ(std::filesystem::file_size(path), 31 * piece.size() + 100);
  EXPECT_LE(allocated(path), static_cast<int64_t>(31 * piece.size() + 100 + 65'536));
}

TEST_F(FileObjects, TextDestructorSwallowsAFailingFlush) {
  EXPECT_NO_THROW({
    TextFile out(dir_.PathOf("out.csv"));
    out.Write("pending");
    FileFaults::failWriteAfterBytes = 0;
  });
}

}  // namespace

/*
 * Checks how a history file is read: a master record of 176 bytes followed by one file header
 * after another. The master's version sets the size of the headers, and nFiles + AddOn says how
 * many there are. Load reads the master first, checks the count and then reads the headers in
 * sequence; the tests watch the file position to see how far it got. The objects are handed out as
 * shared pointers, so they can outlive the clsHST that read them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "FileFaults.h"
#include "TestSupport.h"
#include "TrendError.h"
#include "TrendWriter.h"
#include "clsHST.h"

using namespace trendwriter;

namespace {

using testsupport::ExpectError;

MasterFields Master(int16_t version, int16_t nFiles, int16_t addOn) {
  MasterFields m;
  m.Title = "Trend";
  m.Version = version;
  m.nFiles = nFiles;
  m.AddOn = addOn;
  return m;
}

// The log name repeats the file name, so a header read from a wrong offset shows up in both texts.
FileHeaderFields Named(const std::string& name) {
  FileHeaderFields f;
  f.Name = name;
  f.LogName = "log of " + name;
  return f;
}

TEST(Hst, HeadersFollowTheMasterBackToBack) {
  struct Case {
    int16_t version, nFiles, addOn;
    int recordSize;
  } cases[] = {{3, 2, 0, 240}, {6, 1, 1, 448}, {0, 0, 1, 240}, {4, 2, 1, 432}, {5, 1, 2, 288}};
  for (const Case& c : cases) {
    // Both counts add up to one sequence: version 4 with 2 files and 1 add-on has three headers of
    // 432 bytes.
    const int count = c.nFiles + c.addOn;
    std::vector<FileHeaderFields> headers;
    for (int i = 0; i < count; ++i) headers.push_back(Named("file" + std::to_string(i)));
    std::string bytes = HistoryFileBytes(Master(c.version, c.nFiles, c.addOn), headers);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(176 + count * c.recordSize));
    // Marks twelve bytes inside each wide record. The check for X further down makes sure that
    // they do not end up in LogName.
    if (c.recordSize == 448 || c.recordSize == 432) {
      for (int i = 0; i < count; ++i)
        bytes.replace(176 + i * c.recordSize + 292, 12, "XXXXXXXXXXXX");
    }
    bytes += Named("one too many").Name + std::string(500, 'z');  // never read

    TempDir dir;
    BinaryFile file(dir.Write("t.HST", bytes));
    clsHST hst;
    hst.Load(file);
    const std::string where = "version " + std::to_string(c.version);
    // The position shows that reading stopped after the last counted header, although more bytes
    // follow.
    EXPECT_EQ(file.Position(), 176 + count * c.recordSize) << where;
    ASSERT_EQ(hst.HstHeaderCount(), count) << where;
    for (int i = 0; i < count; ++i) {
      const std::string name = "file" + std::to_string(i);
      // The zero byte is compared too, so a longer name that merely starts the same would not
      // pass.
      EXPECT_EQ(hst.HstHeader(i)->Name.substr(0, name.size() + 1), name + '\0') << where;
      EXPECT_EQ(hst.HstHeader(i)->LogName.find('X'), std::string::npos) << where;
      EXPECT_EQ(hst.HstHeader(i)->LogName.substr(0, 7 + name.size()), "log of " + name) << where;
    }
    EXPECT_EQ(hst.MasterHeader()->Version, c.version);
  }
}

TEST(Hst, HeaderCountOutsideItsRange) {
  struct Case {
    int16_t nFiles, addOn;
    int error;
  } cases[] = {
      {0, 0, 9},         {-3, 1, 9},      {-32768, 32767, 9}, {32767, 1, 6},
      {16384, 16384, 6}, {-32768, -1, 6}, {-32768, 0, 6},  // the sum fits, the last index (sum - 1)
                                                           // does not
  };
  for (const Case& c : cases) {
    TempDir dir;
    BinaryFile file(dir.Write("t.HST", HistoryFileBytes(Master(5, c.nFiles, c.addOn), {})));
    clsHST hst;
    const std::string where = std::to_string(c.nFiles) + " + " + std::to_string(c.addOn);
    ExpectError(
        c.error, [&] { hst.Load(file); }, where);
    // The master is read before the count is checked, so it stays available after the error.
    ASSERT_TRUE(hst.MasterHeader()) << where;
    EXPECT_EQ(hst.MasterHeader()->nFiles, c.nFiles) << where;
    EXPECT_EQ(hst.MasterHeader()->Title.substr(0, 5), "Trend") << where;
    EXPECT_EQ(hst.HstHeaderCount(), 0) << where;
    EXPECT_EQ(file.Position(), 176) << where;  // no file header read
  }
}

TEST(Hst, UnknownMasterVersionMakesHeadersThatReadNothing) {
  struct Case {
    int16_t version, nFiles, addOn;
  } cases[] = {{7, 2, 0}, {-1, 1, 1}, {7, 32767, 0}};  // the largest count
  for (const Case& c : cases) {
    TempDir dir;
    std::string bytes = HistoryFileBytes(Master(c.version, c.nFiles, c.addOn), {});
    bytes += std::string(1000, 'q');
    BinaryFile file(dir.Write("t.HST", bytes));
    clsHST hst;
    hst.Load(file);
    ASSERT_EQ(hst.HstHeaderCount(), c.nFiles + c.addOn) << c.version;
    // Still just behind the master: the header objects are created, but no bytes are taken from
    // the file for them.
    EXPECT_EQ(file.Position(), 176) << c.version;
    const auto& last = hst.HstHeader(hst.HstHeaderCount() - 1);
    EXPECT_EQ(last->Name, "") << c.version;
    EXPECT_EQ(last->DataLength, 0) << c.version;
    EXPECT_TRUE(last->StartTime.Raw.IsEmpty()) << c.version;
  }
}

TEST(Hst, HeaderIndexOutsideTheSequence) {
  TempDir dir;
  BinaryFile file(dir.Write("t.HST", HistoryFileBytes(Master(5, 2, 0), {Named("a"), Named("b")})));
  clsHST hst;
  hst.Load(file);
  // Valid indexes run from 0 to the count less one, so the count itself is the first that fails.
  ExpectError(9, [&] { hst.HstHeader(hst.HstHeaderCount()); });
  ExpectError(9, [&] { hst.HstHeader(-1); });
  EXPECT_NO_THROW(hst.HstHeader(1));
}

TEST(Hst, ObjectsOutliveTheHistoryFileAndASecondLoadReplacesThem) {
  TempDir dir;
  const std::string first =
      dir.Write("a.HST", HistoryFileBytes(Master(5, 2, 0), {Named("a0"), Named("a1")}));
  const std::string second = dir.Write("b.HST", HistoryFileBytes(Master(6, 1, 0), {Named("b0")}));
  const std::string broken = dir.Write("c.HST", HistoryFileBytes(Master(6, 0, 0), {}));

  // Declared outside the block below so that they are still held when hst is destroyed.
  std::shared_ptr<clsHSTHeader> kept;
  std::shared_ptr<clsHSTMaster> keptMaster;
  {
    clsHST hst;
    BinaryFile a(first);
    hst.Load(a);
    kept = hst.HstHeader(1);
    keptMaster = hst.MasterHeader();
    EXPECT_EQ(hst.HstHeader(1).get(), kept.get());  // the held object, not a copy

    BinaryFile b(second);
    hst.Load(b);
    EXPECT_EQ(hst.HstHeaderCount(), 1);
    EXPECT_EQ(hst.HstHeader(0)->Name.substr(0, 2), "b0");
    // The old master is still held here, so its address cannot have been used again for the new
    // one.
    EXPECT_NE(hst.MasterHeader(), keptMaster);

    // A failed load leaves no headers of the earlier file behind.
    BinaryFile c(broken);
    // This master announces no headers, which raises error 9 after the headers of the second file
    // have been dropped.
    ExpectError(9, [&] { hst.Load(c); });
    EXPECT_EQ(hst.HstHeaderCount(), 0);
  }
  EXPECT_EQ(kept->Name.substr(0, 2), "a1");
  EXPECT_EQ(keptMaster->nFiles, 2);
}

TEST(Hst, ShortFileReadsTheMissingHeadersAsZero) {
  TempDir dir;
  std::string bytes = HistoryFileBytes(Master(5, 3, 0), {Named("only")});
  // Cuts the file 100 bytes into the first header: its name is still there, while its log name and
  // the other two headers are missing.
  BinaryFile file(dir.Write("t.HST", bytes.substr(0, 176 + 100)));
  clsHST hst;
  hst.Load(file);
  ASSERT_EQ(hst.HstHeaderCount(), 3);
  EXPECT_EQ(hst.HstHeader(0)->Name.substr(0, 5), std::string("only\0", 5));
  EXPECT_EQ(hst.HstHeader(0)->LogName, std::string(80, '\0'));  // beyond the cut
  // A missing header in a known version reads as zeros, so its time is second 0 and not empty as
  // under an unknown version.
  EXPECT_EQ(hst.HstHeader(2)->StartTime.Raw, TimeValue::FromSeconds(0));
  EXPECT_EQ(hst.HstHeader(2)->EndEvNo, "0");
}

TEST(Hst, ReadErrorReachesTheCaller) {
  TempDir dir;
  BinaryFile file(dir.Write("t.HST", HistoryFileBytes(Master(5, 2, 0), {Named("a"), Named("b")})));
  clsHST hst;
  // The master takes 176 bytes and a version 5 header 288, so this is byte 10 of the second
  // header; the first one is read without error.
  FileFaults::failReadAtOffset = 176 + 288 + 10;  // inside the second header
  ExpectError(57, [&] { hst.Load(file); });
  FileFaults::Reset();
}

}  // namespace

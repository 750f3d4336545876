/*
 * Checks the 176-byte master header in both directions: clsHSTMaster::Load against bytes built
 * from MasterFields, and MasterHeaderBytes applied to a clsHSTMaster against the same kind of
 * bytes. The write tests also pin down how text is padded or cut and which versions fit the stored
 * 16-bit word.
 */
#include <gtest/gtest.h>

#include <string>

#include "BinaryFile.h"
#include "TrendError.h"
#include "TrendWriter.h"
#include "clsHSTMaster.h"

using namespace trendwriter;

namespace {

TEST(HstMaster, LoadReadsEveryFieldFromOffsetZeroAndStopsAt176) {
  MasterFields f;
  f.Title = std::string("Plant", 5) + std::string(123, '\0');
  f.ID = "HST-0001";
  f.FileType = 3;
  f.Version = -1;  // stored 0xFFFF
  f.Mode = -65536;
  f.History = 300;
  f.nFiles = -2;
  f.NextFile = 17;
  f.AddOn = 32767;
  std::string bytes = MasterHeaderBytes(f);
  // Both replacements keep the length, so the other offsets hold, and a field read from the wrong
  // place would pick up these letters.
  bytes.replace(140, 4, "RRRR");                 // reserved
  bytes.replace(156, 20, std::string(20, 'S'));  // spare
  bytes += std::string(50, 'x');

  TempDir dir;
  BinaryFile file(dir.Write("t.HST", bytes));
  // Load has to go back to offset 0 by itself, whatever the position was.
  file.Seek(99);
  clsHSTMaster m;
  m.Load(file);
  EXPECT_EQ(file.Position(), 176);
  EXPECT_EQ(m.Title, f.Title);  // five letters and 123 NULs, all kept
  EXPECT_EQ(m.Title.size(), 128u);
  EXPECT_EQ(m.ID, "HST-0001");
  EXPECT_EQ(m.FileType, 3);
  EXPECT_EQ(m.Version, -1);
  EXPECT_EQ(m.Mode, -65536);
  EXPECT_EQ(m.History, 300);
  EXPECT_EQ(m.nFiles, -2);
  EXPECT_EQ(m.NextFile, 17);
  EXPECT_EQ(m.AddOn, 32767);
}

TEST(HstMaster, WrittenBackInThe176ByteLayout) {
  clsHSTMaster m;
  m.Title = "Short title";
  m.ID = std::string(12, 'I');  // cut to 8
  m.FileType = -2;
  m.Version = 6;
  m.Mode = 0x01020304;
  m.History = 10;
  m.nFiles = 3;
  m.NextFile = -1;
  m.AddOn = 2;

  const std::string bytes = MasterHeaderBytes(m);
  ASSERT_EQ(bytes.size(), 176u);
  MasterFields expected;
  // The title has 11 characters, so 117 blanks fill it up to 128.
  expected.Title = "Short title" + std::string(128 - 11, ' ');  // blank-padded
  expected.ID = "IIIIIIII";
  expected.FileType = -2;
  expected.Version = 6;
  expected.Mode = 0x01020304;
  expected.History = 10;
  expected.nFiles = 3;
  expected.NextFile = -1;
  expected.AddOn = 2;
  EXPECT_EQ(bytes, MasterHeaderBytes(expected));  // reserved and spare zero

  TempDir dir;
  BinaryFile in(dir.Write("m.HST", bytes));
  clsHSTMaster back;
  back.Load(in);
  // The padding comes back as part of the title, hence the comparison with expected.Title and not
  // with m.Title.
  EXPECT_EQ(back.Title, expected.Title);
  EXPECT_EQ(back.Version, 6);
  EXPECT_EQ(back.NextFile, -1);
}

TEST(HstMaster, WrittenBackWithALongTitleCutTo128) {
  clsHSTMaster m;
  m.Title = std::string(200, 'T');
  const std::string bytes = MasterHeaderBytes(m);
  ASSERT_EQ(bytes.size(), 176u);
  EXPECT_EQ(bytes.substr(0, 128), std::string(128, 'T'));
  // The ID was left empty and is written as blanks; a title not cut at 128 would put T's here.
  EXPECT_EQ(bytes.substr(128, 8), std::string(8, ' '));
}

TEST(HstMaster, WrittenBackWithAVersionBeyond16BitsIsAnOverflow) {
  for (int32_t version : {32768, -32769, 100000}) {
    clsHSTMaster m;
    m.Version = version;
    // Version is wider in memory than in the file, so the write has to throw; coming back normally
    // is the failure.
    try {
      MasterHeaderBytes(m);
      ADD_FAILURE() << version;
    } catch (const TrendError& e) {
      EXPECT_EQ(e.Number(), 6) << version;
    }
  }
  // The two ends of the 16-bit range still fit.
  for (int32_t version : {32767, -32768}) {
    clsHSTMaster m;
    m.Version = version;
    EXPECT_EQ(MasterHeaderBytes(m).size(), 176u) << version;
  }
}

}  // namespace

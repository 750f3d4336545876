/*
 * Builds history file headers with FileHeaderBytes, loads them through clsHSTHeader::Load and
 * compares the fields, the file position and the derived sample period. Load takes its layout from
 * the Version of the clsHSTMaster passed in, so a test uses one number both to build the bytes and
 * to load them. The parameterized suite runs versions 0 to 6, and two plain tests cover the
 * period's unit and versions outside that range.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BinaryFile.h"
#include "TrendWriter.h"
#include "clsHSTHeader.h"

using namespace trendwriter;

namespace {

clsHSTMaster MasterOfVersion(int32_t version) {
  clsHSTMaster m;
  m.Version = version;
  return m;
}

// The two text widths vary with the version, while the other fields take 64 bytes in a narrow
// record and 96 in a wide one: 144 + 32 + 64 = 240 and 272 + 80 + 96 = 448.
struct LayoutCase {
  int masterVersion;
  int size;
  std::size_t nameWidth, logNameWidth;
  bool wide;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << "master version " << c.masterVersion << ", " << c.size << " bytes";
}

class HstHeaderLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(HstHeaderLayouts, EveryFieldRoundTripsAndThePositionAdvancesByOneRecord) {
  const LayoutCase c = GetParam();
  FileHeaderFields f;
  f.Name = std::string(c.nameWidth, 'N');
  f.ID = "ID";
  f.FileType = -1;
  f.Version = 1;  // the header's own word never chooses anything
  f.StartEvNo = c.wide ? 123456 : -5;
  // Fills the field exactly, for example 4 + (32 - 5) + 1 = 32 characters. The NUL at index 3
  // catches a reader that stops there, and the final Z one that takes too few.
  f.LogName = std::string("log\0", 4) + std::string(c.logNameWidth - 5, 'g') + "Z";
  f.Mode = 0x7FFFFFFF;
  f.Area = -300;
  f.Priv = 9;
  f.HistoryType = -1;
  f.SamplePeriodRaw = 10000;
  f.sEngUnits = "m3/h";
  f.Format = 0x0204;
  // Both forms name the same instant: 1104537600 s * 10000000 + 116444736000000000 =
  // 127490112000000000 ticks.
  f.StartTime = c.wide ? 127490112000000000LL : 1104537600;
  f.EndTime = c.wide ? 1 : INT32_MIN;
  f.DataLength = 123;
  f.FilePointer = 456;
  f.EndEvNo = c.wide ? -1 : 0;

  const int before = 40;
  std::string bytes = std::string(before, '\x55') + FileHeaderBytes(f, c.masterVersion);
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(before + c.size));
  if (c.wide) bytes.replace(before + 292, 12, std::string(12, 'X'));  // the unread bytes
  // Bytes after the record give an overlong read something to take, so the position check can show
  // it.
  bytes += std::string(30, '\x66');

  TempDir dir;
  BinaryFile file(dir.Write("h.HST", bytes));
  file.Seek(before);
  clsHSTHeader h;
  h.Load(file, MasterOfVersion(c.masterVersion));

  EXPECT_EQ(file.Position(), before + c.size);
  EXPECT_EQ(h.Name, f.Name);
  EXPECT_EQ(h.ID, std::string("ID\0\0\0\0\0\0", 8));
  EXPECT_EQ(h.FileType, -1);
  EXPECT_EQ(h.Version, 1);
  EXPECT_EQ(h.StartEvNo, c.wide ? "123456" : "-5");
  EXPECT_EQ(h.LogName, f.LogName);  // NULs kept, no X from the unread bytes
  EXPECT_EQ(h.Mode, 0x7FFFFFFF);
  EXPECT_EQ(h.Area, -300);
  EXPECT_EQ(h.Priv, 9);
  EXPECT_EQ(h.HistoryType, -1);
  EXPECT_EQ(h.SamplePeriodRaw, 10000);
  EXPECT_EQ(h.SamplePeriod, c.masterVersion < 2 ? 10000.0 : 10.0);
  EXPECT_EQ(h.sEngUnits, std::string("m3/h\0\0\0\0", 8));
  EXPECT_EQ(h.Format, 0x0204);
  if (c.wide) {
    EXPECT_EQ(h.StartTime.Raw, TimeValue::FromTicks(127490112000000000LL));
    EXPECT_EQ(h.EndTime.Raw, TimeValue::FromTicks(1));
  } else {
    EXPECT_EQ(h.StartTime.Raw, TimeValue::FromSeconds(1104537600));
    EXPECT_EQ(h.EndTime.Raw, TimeValue::FromSeconds(INT32_MIN));
  }
  EXPECT_EQ(h.DataLength, 123);
  EXPECT_EQ(h.FilePointer, 456);
  // Wide headers give event numbers as six characters, so -1 becomes -00001; narrow ones give the
  // plain number.
  EXPECT_EQ(h.EndEvNo, c.wide ? "-00001" : "0");
}

INSTANTIATE_TEST_SUITE_P(
    AllMasterVersions, HstHeaderLayouts,
    ::testing::Values(LayoutCase{0, 240, 144, 32, false}, LayoutCase{1, 240, 144, 32, false},
                      LayoutCase{2, 240, 144, 32, false}, LayoutCase{3, 240, 144, 32, false},
                      LayoutCase{4, 432, 272, 64, true}, LayoutCase{5, 288, 144, 80, false},
                      LayoutCase{6, 448, 272, 80, true}),
    [](const auto& info) { return "Master" + std::to_string(info.param.masterVersion); });

// The period's unit follows the master header's Version, whatever the
// header's own Version word says.
TEST(HstHeader, SamplePeriodUnitFollowsTheMasterVersion) {
  // Several rows set the two versions at odds: in {1, 5, 10, 10.0} a reader going by the header's
  // own 5 would return 0.01.
  struct Case {
    int masterVersion;
    int16_t ownVersion;
    int32_t raw;
    double seconds;
  } cases[] = {{1, 1, 10, 10.0},    {1, 5, 10, 10.0},  {0, 6, 3, 3.0},
               {2, 1, 10000, 10.0}, {2, 0, 10, 0.01},  {3, 1, 1500, 1.5},
               {4, 0, 5000, 5.0},   {5, 1, 1500, 1.5}, {6, 0, 250, 0.25}};
  TempDir dir;
  for (const Case& c : cases) {
    FileHeaderFields f;
    f.Version = c.ownVersion;
    f.SamplePeriodRaw = c.raw;
    BinaryFile file(dir.Write("p.HST", FileHeaderBytes(f, c.masterVersion)));
    clsHSTHeader h;
    h.Load(file, MasterOfVersion(c.masterVersion));
    EXPECT_EQ(h.SamplePeriod, c.seconds) << c.masterVersion << "/" << c.ownVersion;
  }
}

TEST(HstHeader, UnknownMasterVersionReadsNothing) {
  TempDir dir;
  BinaryFile file(dir.Write("u.HST", std::string(600, '\x11')));
  for (int32_t version : {7, -1, 32767, -32768}) {
    file.Seek(176);
    // A new header for each version, so the values below are the ones it was constructed with; a
    // 0x11 byte read by mistake would change them.
    clsHSTHeader h;
    h.Load(file, MasterOfVersion(version));
    EXPECT_EQ(file.Position(), 176) << version;
    EXPECT_EQ(h.Name, "") << version;
    EXPECT_EQ(h.Mode, 0) << version;
    EXPECT_EQ(h.StartEvNo, "") << version;
    EXPECT_EQ(h.SamplePeriod, 0.0) << version;
    EXPECT_TRUE(h.StartTime.Raw.IsEmpty()) << version;
    EXPECT_TRUE(h.EndTime.Raw.IsEmpty()) << version;
  }
}

}  // namespace

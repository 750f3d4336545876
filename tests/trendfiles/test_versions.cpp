#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>

#include "BinaryFile.h"
#include "RecordKind.h"
#include "TrendWriter.h"
#include "Versions.h"
#include "clsDataHeader.h"
#include "clsHSTHeader.h"

using namespace trendwriter;

namespace {

// What each version number meant to the readers, the record kinds and the
// report before the versions table held it: the header sizes read, whether
// the samples are wide, the period stored as 1500 in seconds, and the name.
struct VersionCase {
  int32_t version;
  int dataHeaderSize, fileHeaderSize;  // 0: the reader reads no header
  bool wide, narrow;
  double period;  // of a stored 1500
  const char* name;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << "version " << c.version; }

constexpr VersionCase kCases[] = {
    {0, 224, 240, false, true, 1500, "2-byte Pre v5.00"},
    {1, 224, 240, false, true, 1500, "2-byte Pre v5.00 scales"},
    {2, 224, 240, false, true, 1.5, "2-byte v5.00-5.30"},
    {3, 224, 240, false, true, 1.5, "2-byte v5.31-5.5x"},
    {4, 288, 432, true, false, 1.5, "8-byte v5.31-5.5x"},
    {5, 272, 288, false, true, 1.5, "2-byte v6.00+"},
    {6, 304, 448, true, false, 1.5, "8-byte v6.00+"},
    {-1, 0, 0, false, false, 0, "Unknown"},
    {7, 0, 0, false, false, 0, "Unknown"},
    {32767, 0, 0, false, false, 0, "Unknown"},
    {65536 + 4, 0, 0, false, false, 0, "Unknown"},
    {INT32_MIN, 0, 0, false, false, 0, "Unknown"},
};

class Versions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Versions, TableGivesTodaysAnswers) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(IsWideLayout(c.version), c.wide);
  EXPECT_EQ(IsNarrowLayout(c.version), c.narrow);
  EXPECT_EQ(std::string(VersionDisplayName(c.version)), c.name);
  const RecordKind periodic = c.wide     ? RecordKind::Periodic8
                              : c.narrow ? RecordKind::Periodic2
                                         : RecordKind::None;
  EXPECT_EQ(RecordKindOf(c.version, kPeriodicHistory), periodic);

  const VersionFacts* facts = VersionFactsOf(c.version);
  ASSERT_EQ(facts != nullptr, c.dataHeaderSize != 0);
  if (facts == nullptr) return;
  EXPECT_EQ(facts->dataHeaderSize, c.dataHeaderSize);
  EXPECT_EQ(facts->fileHeaderSize, c.fileHeaderSize);
  EXPECT_EQ(PeriodSeconds(*facts, 1500), c.period);
}

// The readers, given a file of each version, read as many bytes as the
// table says and take the period in its unit.
TEST_P(Versions, ReadersFollowTheTable) {
  const VersionCase& c = GetParam();
  if (c.version < INT16_MIN || c.version > INT16_MAX) return;  // no 16-bit word holds it
  TempDir dir;

  // A data file of an unknown version is refused (with a message), as its
  // own tests show; the known ones are read here.
  if (c.dataHeaderSize != 0) {
    DataHeaderFields d;
    d.Version = static_cast<int16_t>(c.version);
    d.SamplePeriodRaw = 1500;
    BinaryFile dataFile(dir.Write("T.000", DataHeaderBytes(d) + std::string(64, '\0')));
    clsDataHeader data;
    QuietMessages quiet;
    data.Load(dataFile, quiet);
    EXPECT_EQ(data.HeaderSize, c.dataHeaderSize);
    EXPECT_EQ(data.SamplePeriod, c.period);
  }

  FileHeaderFields f;
  f.SamplePeriodRaw = 1500;
  f.Version = 5;  // the master header's version chooses, not the header's own
  std::string bytes = FileHeaderBytes(f, c.version);
  ASSERT_EQ(static_cast<int>(bytes.size()), c.fileHeaderSize);
  BinaryFile historyFile(dir.Write("T.HST", bytes + std::string(512, '\0')));
  clsHSTMaster master;
  master.Version = c.version;
  clsHSTHeader header;
  header.Load(historyFile, master);
  EXPECT_EQ(historyFile.Position(), c.fileHeaderSize);
  if (c.fileHeaderSize != 0) {
    EXPECT_EQ(header.SamplePeriod, c.period);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, Versions, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                           const int64_t v = info.param.version;
                           return (v < 0 ? "Minus" : "V") + std::to_string(v < 0 ? -v : v);
                         });

}  // namespace

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "SampleValues.h"
#include "TrendError.h"

namespace {

using S = SampleStatus;

// Only the exact stored values mark a sample: their neighbours, the same
// numbers in a 64-bit float, and other NaNs are values.
TEST(SampleValues, StoredStatusOfEachRecordValue) {
  EXPECT_EQ(StoredStatus(int16_t{-32001}), S::NA);
  EXPECT_EQ(StoredStatus(int16_t{-32002}), S::Gated);
  EXPECT_EQ(StoredStatus(int32_t{-32001}), S::NA);
  EXPECT_EQ(StoredStatus(int32_t{-32002}), S::Gated);
  for (int32_t v : {-32000, -32003, 0, 32767, -32768, -32001 - 65536, 65536 - 32001}) {
    EXPECT_EQ(StoredStatus(v), S::Ok) << v;
  }
  EXPECT_EQ(StoredStatus(std::bit_cast<double>(0xFFFFBBBBFFFFBBBBULL)), S::NA);
  EXPECT_EQ(StoredStatus(std::bit_cast<double>(0xFFFFAAAAFFFFAAAAULL)), S::Gated);
  for (double v :
       {-32001.0, -32002.0, std::numeric_limits<double>::quiet_NaN(),
        std::bit_cast<double>(0xFFFFBBBBFFFFBBBAULL), -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(StoredStatus(v), S::Ok) << std::bit_cast<uint64_t>(v);
  }
}

TEST(SampleValues, MarksAndTheirStatus) {
  for (S s : {S::NA, S::Gated, S::Uninitialized}) {
    EXPECT_EQ(StatusOfMark(MarkOf(s)), s) << std::string(MarkOf(s));
  }
  EXPECT_EQ(MarkOf(S::Ok), "");
  EXPECT_EQ(std::string(kUninitializedSuffix), " " + std::string(kMarkUninitialized));
  EXPECT_EQ(StatusOfMark("<na>"), S::Ok);  // the exact mark only; lines compare ignoring case
}

TEST(SampleValues, SampleCountRoundsHalfToEven) {
  struct Case {
    int64_t fileSize, headerSize;
    int32_t recordSize;
    int64_t count;
  } cases[] = {
      {272 + 5, 272, 2, 2},  // 2.5
      {272 + 7, 272, 2, 4},  // 3.5: the part-record counts
      {272 + 6, 272, 2, 3},
      {272, 272, 2, 0},
      {272 + 18, 272, 12, 2},  // 1.5
      {272 + 30, 272, 12, 2},  // 2.5
      {100, 272, 12, 0},       // shorter than its header: no samples
      {std::numeric_limits<int32_t>::max(), 0, 2, 1073741824},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SampleCountOf(c.fileSize, c.headerSize, c.recordSize), c.count)
        << c.fileSize << " " << c.recordSize;
  }
  // An unknown version has no record size, so no count.
  try {
    SampleCountOf(1000, 224, 0);
    ADD_FAILURE() << "no error";
  } catch (const TrendError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
}

}  // namespace

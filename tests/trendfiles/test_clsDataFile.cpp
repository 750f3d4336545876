/*
 * Checks how samples are read from trend data files that the tests build as byte strings, a header
 * followed by records. Opened writes the bytes to a temporary folder, loads them and collects the
 * messages shown. GetSamples then reads a range of samples into a block, and SampleValue and
 * SampleTime look sample numbers up in that block, so a lookup depends on the GetSamples call
 * before it. Version and HistoryType in the header choose between records of 2, 8, 12 and 16
 * bytes, and each size has a block of its own.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "FileFaults.h"
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "TrendError.h"
#include "TrendWriter.h"
#include "clsDataFile.h"

using namespace trendwriter;
using testsupport::MessageRecorder;

namespace {

constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// Gives the header bytes with the other fields at their defaults. The tests append records
// straight to it, so sample 1 starts right where these bytes end.
std::string Header(int16_t version, int16_t historyType) {
  DataHeaderFields f;
  f.Version = version;
  f.HistoryType = historyType;
  return DataHeaderBytes(f);
}

using testsupport::ExpectError;

// A data file on disk and the clsDataFile loaded from it.
struct Opened {
  TempDir dir;
  std::string path;
  BinaryFile file;
  MessageRecorder messages;  // what loading and reading it showed
  clsDataFile data;

  // Members are built in the order they are declared, and this constructor needs that order: dir
  // must exist before Write is called on it, and path must be set before file opens it.
  explicit Opened(const std::string& bytes) : path(dir.Write("trend.000", bytes)), file(path) {
    data.Load(file, messages);
  }
};

// Gives null when the result holds another alternative, so ASSERT_TRUE on the returned pointer
// checks the sample type and the presence of a block in one step.
template <class T>
std::shared_ptr<const SampleBlock<T>> BlockOf(const SampleBlockResult& r) {
  auto* p = std::get_if<std::shared_ptr<const SampleBlock<T>>>(&r);
  return p ? *p : nullptr;
}

// Versions 4 and 6 use 8-byte samples and 16-byte events, the other versions here 2 and 12 bytes.
// HistoryType 4 selects the event size; the values -1, 0, 1 and 2 get the plain sample size.
TEST(DataFile, SampleSizeByVersionAndHistoryType) {
  struct Case {
    int16_t version, historyType;
    int32_t size;
  } cases[] = {{0, 0, 2},  {1, 1, 2},  {2, 4, 12}, {3, 0, 2},  {3, 4, 12}, {5, 0, 2},
               {5, 4, 12}, {5, -1, 2}, {4, 0, 8},  {4, 4, 16}, {6, 2, 8},  {6, 4, 16}};
  for (const Case& c : cases) {
    Opened o(Header(c.version, c.historyType));
    EXPECT_EQ(o.data.SampleSize(o.messages), c.size) << c.version << "/" << c.historyType;
    EXPECT_EQ(o.data.RecordSize(), c.size) << c.version << "/" << c.historyType;
  }
}

// Each record is laid by hand at the offset where its sample must begin,
// then read back through GetSamples of that one sample.
TEST(DataFile, SampleRecordsBeginAtHeaderSizePlusPrecedingRecords) {
  const double floatValue = 3.25;
  struct Case {
    int16_t version, historyType;
    int32_t sampleNo;
    std::size_t offset;
  } cases[] = {
      {5, 4, 3, 296},   // 272 + 2 x 12
      {6, 0, 1, 304},   // 304
      {2, 0, 10, 242},  // 224 + 9 x 2
      {4, 4, 2, 304},   // 288 + 16
      {4, 0, 3, 304},   // 288 + 2 x 8
      {0, 4, 1, 224},
  };
  for (const Case& c : cases) {
    std::string bytes = Header(c.version, c.historyType);
    // Sixteen bytes past the offset is room for the widest record. What the record below does not
    // fill stays zero, so a read from a wrong offset would not find the expected value.
    bytes.resize(c.offset + 16, '\0');
    char* at = bytes.data() + c.offset;
    const bool wide = c.version == 4 || c.version == 6;
    if (c.historyType == 0 && !wide) {
      // The low byte comes first in the file, so the bytes 34 12 read back as 0x1234.
      std::memcpy(at, "\x34\x12", 2);
    } else if (c.historyType == 0) {
      std::memcpy(at, &floatValue, 8);
    } else if (!wide) {
      // Three 32-bit numbers: the value -7, the seconds 0 and the milliseconds 500 (0x01F4). The
      // time expected below is (0 + 11644473600) * 10000000 + 500 * 10000 = 116444736005000000
      // ticks of 100 ns.
      std::memcpy(at,
                  "\xF9\xFF\xFF\xFF"
                  "\x00\x00\x00\x00"
                  "\xF4\x01\x00\x00",
                  12);
    } else {
      // A wide event stores its time in ticks already. This one is 2005-01-01 00:00:00, the same
      // instant as second 1104537600 counted from 1970.
      const int64_t ticks = 127490112000000000LL;
      std::memcpy(at, &floatValue, 8);
      std::memcpy(at + 8, &ticks, 8);
    }
    Opened o(bytes);
    // Must come before the two lookups, which find the sample in the block that this call fills.
    o.data.GetSamples(o.file, c.sampleNo, c.sampleNo, o.messages);
    const SampleValueT v = o.data.SampleValue(c.sampleNo);
    const int64_t t = o.data.SampleTime(c.sampleNo);
    const std::string where = std::to_string(c.version) + "/" + std::to_string(c.historyType);
    if (c.historyType == 0 && !wide) {
      // SampleValueT is a variant, so equality also compares the type held: an int32_t 0x1234
      // would fail here.
      EXPECT_EQ(v, SampleValueT(int16_t{0x1234})) << where;
      EXPECT_EQ(t, 0) << where;
    } else if (c.historyType == 0) {
      EXPECT_EQ(v, SampleValueT(3.25)) << where;
    } else if (!wide) {
      EXPECT_EQ(v, SampleValueT(int32_t{-7})) << where;
      EXPECT_EQ(t, 116444736005000000LL) << where;  // 1970-01-01 00:00:00.500
    } else {
      EXPECT_EQ(v, SampleValueT(3.25)) << where;
      EXPECT_EQ(t, 127490112000000000LL) << where;
    }
  }
}

// Blocks are indexed by sample number, counted from 1 in the file, and not from the start of the
// block. Sample 10 is values[9], that is 100 + 9 = 109.
TEST(DataFile, OneSampleRangeGivesABlockWhoseOnlyIndexIsItsNumber) {
  std::vector<int16_t> values(12);
  for (int i = 0; i < 12; ++i) values[i] = static_cast<int16_t>(100 + i);
  Opened o(Header(2, 0) + Samples2Bytes(values));
  auto block = BlockOf<int16_t>(o.data.GetSamples(o.file, 10, 10, o.messages));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->First(), 10);
  EXPECT_EQ(block->Last(), 10);
  EXPECT_EQ(block->Count(), 1u);
  EXPECT_EQ(block->At(10), 109);
  // Samples 9 and 11 do exist in this file of 12, so the error comes from the bounds of the block
  // and not from the end of the file.
  ExpectError(9, [&] { block->At(9); });
  ExpectError(9, [&] { block->At(11); });
  // Compares pointers: the caller gets the very block that the data file keeps for its own
  // lookups.
  EXPECT_EQ(block, o.data.Samples2());
}

TEST(DataFile, ValuesOfEveryRecordSize) {
  const double na = DoubleFromBits(kNaBits);
  {
    Opened o(Header(5, 0) + Samples2Bytes({0, -1, 32767, -32768}));
    auto block = BlockOf<int16_t>(o.data.GetSamples(o.file, 1, 4, o.messages));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->At(2), -1);  // stored 0xFFFF
    EXPECT_EQ(o.data.SampleValue(2), SampleValueT(int16_t{-1}));
    EXPECT_EQ(o.data.SampleValue(4), SampleValueT(int16_t{-32768}));
  }
  {
    Opened o(Header(6, 0) + Samples8Bytes({1.5, na, -0.0}));
    auto block = BlockOf<double>(o.data.GetSamples(o.file, 1, 3, o.messages));
    ASSERT_TRUE(block);
    // A NaN is unequal to itself, so the bit pattern is compared instead of the value.
    EXPECT_EQ(std::bit_cast<uint64_t>(block->At(2)), kNaBits);  // NaN bits kept
    // -0.0 == 0.0 holds, so only the sign bit can show that the minus survived.
    EXPECT_TRUE(std::signbit(std::get<double>(o.data.SampleValue(3))));
    EXPECT_EQ(o.data.SampleValue(1), SampleValueT(1.5));
  }
  {
    Opened o(Header(3, 4) + Events12Bytes({{-100000, 1104537600, 999}, {INT32_MIN, -1, -1}}));
    // Event reads fill their block but return the empty alternative; the events are then reached
    // through SampleValue and SampleTime.
    EXPECT_TRUE(
        std::holds_alternative<std::monostate>(o.data.GetSamples(o.file, 1, 2, o.messages)));
    EXPECT_EQ(o.data.SampleValue(1), SampleValueT(int32_t{-100000}));
    // Seconds since 1970 are moved to 1601 by adding 11644473600 and scaled to 100 ns ticks; the
    // 999 milliseconds add 999 * 10000 = 9990000.
    EXPECT_EQ(o.data.SampleTime(1), (1104537600LL + 11644473600LL) * 10000000 + 9990000);
    EXPECT_EQ(o.data.SampleValue(2), SampleValueT(int32_t{INT32_MIN}));
    // Seconds and milliseconds are both signed: -1 and -1 give 1970 less one second (10000000
    // ticks) and less one millisecond (10000 ticks).
    EXPECT_EQ(o.data.SampleTime(2), 116444736000000000LL - 10000000 - 10000);
  }
  {
    Opened o(Header(4, 4) + Events16Bytes({{-2.5, -1}, {1e300, INT64_MAX}}));
    EXPECT_TRUE(
        std::holds_alternative<std::monostate>(o.data.GetSamples(o.file, 1, 2, o.messages)));
    EXPECT_EQ(o.data.SampleValue(1), SampleValueT(-2.5));
    // Ticks of a wide event come back unchanged, whatever their sign or size.
    EXPECT_EQ(o.data.SampleTime(1), -1);
    EXPECT_EQ(o.data.SampleTime(2), INT64_MAX);
  }
}

// Milliseconds are not limited to 0..999 and may be as large as the seconds field allows. The sum
// has to be formed in 64 bits: the seconds alone, once moved to 1601, reach 13791957247, far
// beyond 32 bits.
TEST(DataFile, ExtremeEventSecondsAndMillisDoNotOverflow) {
  Opened o(Header(5, 4) + Events12Bytes({{0, INT32_MAX, INT32_MAX}, {0, INT32_MIN, INT32_MIN}}));
  o.data.GetSamples(o.file, 1, 2, o.messages);
  EXPECT_EQ(o.data.SampleTime(1), ((2147483647LL + 11644473600LL) * 1000 + 2147483647) * 10000);
  EXPECT_EQ(o.data.SampleTime(2), ((-2147483648LL + 11644473600LL) * 1000 - 2147483648) * 10000);
}

TEST(DataFile, EachReadReplacesTheBlockOfItsSize) {
  std::vector<int16_t> values(20);
  for (int i = 0; i < 20; ++i) values[i] = static_cast<int16_t>(i + 1);
  Opened o(Header(1, 0) + Samples2Bytes(values));
  auto first = BlockOf<int16_t>(o.data.GetSamples(o.file, 1, 10, o.messages));
  auto second = BlockOf<int16_t>(o.data.GetSamples(o.file, 11, 20, o.messages));
  // The block now covers 11 to 20. Sample 5 was readable after the first call, but the second
  // replaced the block instead of extending it.
  ExpectError(9, [&] { o.data.SampleValue(5); });
  EXPECT_EQ(o.data.SampleValue(15), SampleValueT(int16_t{15}));
  // What an earlier call handed out stays as it was.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->At(5), 5);
  EXPECT_NE(first, second);
}

TEST(DataFile, ReadingOneSizeLeavesTheOtherBlocks) {
  Opened o(Header(5, 0) + Samples2Bytes({7, 8, 9}));
  o.data.GetSamples(o.file, 1, 3, o.messages);
  const auto kept = o.data.Samples2();
  // The same file seen as an event file: only the 12-byte block is filled.
  o.data.header()->HistoryType = 4;
  o.data.GetSamples(o.file, 1, 1, o.messages);
  EXPECT_EQ(o.data.Samples2(), kept);
  EXPECT_TRUE(o.data.Events12());
  EXPECT_FALSE(o.data.Samples8());
  EXPECT_FALSE(o.data.Events16());
  // Load makes a new header and leaves the blocks alone.
  const auto oldHeader = o.data.header();
  o.data.Load(o.file, o.messages);
  EXPECT_NE(o.data.header(), oldHeader);
  // The 4 set above is gone, which shows that the header was read from the file again.
  EXPECT_EQ(o.data.header()->HistoryType, 0);
  EXPECT_EQ(o.data.Samples2(), kept);
}

TEST(DataFile, RangePastTheEndReadsZeros) {
  Opened o(Header(5, 0) + Samples2Bytes({11, 22, 33}) + "\x05");  // half a 4th record
  auto block = BlockOf<int16_t>(o.data.GetSamples(o.file, 2, 7, o.messages));
  ASSERT_TRUE(block);
  // The lone byte 05 is the low half of record 4 and its missing high half counts as zero, which
  // gives 5. Records 5 to 7 lie wholly past the end.
  const int16_t expected[] = {22, 33, 5, 0, 0, 0};
  for (int n = 2; n <= 7; ++n) EXPECT_EQ(block->At(n), expected[n - 2]) << n;

  auto beyond = BlockOf<int16_t>(o.data.GetSamples(o.file, 1000, 1001, o.messages));
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->At(1000), 0);
  EXPECT_EQ(beyond->At(1001), 0);
}

TEST(DataFile, ValueLookupsOutsideTheBlockOrBeforeAnyRead) {
  struct Case {
    int16_t version, historyType;
  } cases[] = {{5, 0}, {6, 0}, {5, 4}, {6, 4}};
  for (const Case& c : cases) {
    // The 64 zero bytes hold four records even in the 16-byte layout, so sample 4 is present in
    // the file and fails below just because the block ends at 3.
    Opened o(Header(c.version, c.historyType) + std::string(64, '\0'));
    const std::string where = std::to_string(c.version) + "/" + std::to_string(c.historyType);
    ExpectError(
        9, [&] { o.data.SampleValue(1); }, where + " before any read");
    o.data.GetSamples(o.file, 2, 3, o.messages);
    ExpectError(
        9, [&] { o.data.SampleValue(1); }, where + " below");
    ExpectError(
        9, [&] { o.data.SampleValue(4); }, where + " above");
    EXPECT_NO_THROW(o.data.SampleValue(3)) << where;
    if (c.historyType == 4) {
      ExpectError(
          9, [&] { o.data.SampleTime(4); }, where + " time above");
    } else {
      EXPECT_EQ(o.data.SampleTime(4), 0) << where;  // no lookup for a periodic sample
    }
  }
}

TEST(DataFile, NoLookupWhereTheAnswerIsEmpty) {
  // HistoryType 1 under version 2: a 16-bit block is read and returned, but
  // samples have neither a value nor a time.
  Opened o(Header(2, 1) + Samples2Bytes({1, 2}));
  EXPECT_EQ(o.data.SampleSize(o.messages), 2);
  auto block = BlockOf<int16_t>(o.data.GetSamples(o.file, 1, 2, o.messages));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->At(2), 2);
  // Only 1 lies in the block just read; 99, 0 and -5 would raise error 9 if a lookup were tried.
  for (int32_t n : {1, 99, 0, -5}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(o.data.SampleValue(n))) << n;
    EXPECT_EQ(o.data.SampleTime(n), 0) << n;
  }
  // A periodic trend never looks at a block for a time.
  Opened p(Header(6, 0));
  EXPECT_EQ(p.data.SampleTime(12345), 0);
}

TEST(DataFile, UnknownVersionAfterLoadReadsTwoByteSamplesFromOffsetZero) {
  std::string bytes = Header(6, 0);
  // Offset 138 is the low byte of the version word. The unknown version 7 makes Load leave the
  // header new, with version 0, HistoryType 0 and header size 0.
  bytes[138] = 7;
  bytes.replace(0, 2, "\x02\x01", 2);
  Opened o(bytes);
  const MessageRecorder& messages = o.messages;
  ASSERT_EQ(messages.shown.size(), 1u);  // the header's own message
  EXPECT_EQ(o.data.SampleSize(o.messages), 2);
  auto block = BlockOf<int16_t>(o.data.GetSamples(o.file, 1, 1, o.messages));
  ASSERT_TRUE(block);
  // With a header size of 0, sample 1 is the first two bytes of the file, 02 01, low byte first.
  EXPECT_EQ(block->At(1), 0x0102);
  // Neither SampleSize nor GetSamples adds a message, since the new header's version 0 is a known
  // one.
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST(DataFile, UnknownVersionInTheHeaderShowsMessagesAndReadsNothing) {
  Opened o(Header(5, 4) + Events12Bytes({{1, 2, 3}}));
  o.data.GetSamples(o.file, 1, 1, o.messages);
  const auto events = o.data.Events12();
  // Set after a good load, so the header has a size and a filled event block, but its version no
  // longer has a record size.
  o.data.header()->Version = 9;

  MessageRecorder& messages = o.messages;
  messages.shown.clear();
  EXPECT_EQ(o.data.RecordSize(), 0);
  EXPECT_TRUE(messages.shown.empty()) << "the record size alone shows nothing";
  EXPECT_EQ(o.data.SampleSize(o.messages), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Unknown trend version (9).");
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(messages.shown[0].icon, MsgIcon::None);

  messages.shown.clear();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(o.data.GetSamples(o.file, 1, 5, o.messages)));
  // One message comes from working out the sample size and the second from finding no layout to
  // read. The order is part of what is checked.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "Unknown trend version (9).");
  EXPECT_EQ(messages.shown[1].text, "Invalid trend type:4");
  EXPECT_EQ(messages.shown[1].icon, MsgIcon::None);
  EXPECT_EQ(o.data.Events12(), events);
  // Sample 77 is outside the block that is still held, yet there is no error: without a known
  // version the lookup is not tried.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(o.data.SampleValue(77)));
  EXPECT_EQ(o.data.SampleTime(77), 0);

  o.data.header()->Version = -1;
  messages.shown.clear();
  o.data.header()->HistoryType = -3;
  o.data.GetSamples(o.file, 1, 1, o.messages);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "Unknown trend version (-1).");
  EXPECT_EQ(messages.shown[1].text, "Invalid trend type:-3");
}

TEST(DataFile, RangeErrors) {
  Opened o(Header(2, 0) + Samples2Bytes({1, 2, 3}));
  ExpectError(
      9, [&] { o.data.GetSamples(o.file, 3, 2, o.messages); }, "empty range");
  ExpectError(
      9, [&] { o.data.GetSamples(o.file, 0, 2, o.messages); }, "sample 0");
  ExpectError(
      9, [&] { o.data.GetSamples(o.file, -4, 2, o.messages); }, "negative start");
  // With 224 header bytes and 2-byte records, sample 1073741712 is the last
  // whose position (2147483646) fits 32 bits.
  auto last = BlockOf<int16_t>(o.data.GetSamples(o.file, 1073741712, 1073741712, o.messages));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->At(1073741712), 0);
  // One sample further on, the position would be 224 + 1073741712 * 2 = 2147483648, one more than
  // 32 signed bits can hold. That raises error 6 instead of wrapping to a negative offset.
  ExpectError(
      6, [&] { o.data.GetSamples(o.file, 1073741713, 1073741713, o.messages); }, "position");
  ExpectError(
      6, [&] { o.data.GetSamples(o.file, kMax32, kMax32, o.messages); }, "largest start");

  Opened wide(Header(6, 4));  // 16-byte records
  // 304 + 134217709 * 16 = 2147483648, again the first position that does not fit.
  ExpectError(
      6, [&] { wide.data.GetSamples(wide.file, 134217710, 134217710, wide.messages); }, "wide");
}

TEST(DataFile, ReadErrorReachesTheCaller) {
  Opened o(Header(5, 0) + Samples2Bytes({1, 2, 3, 4}));
  // Version 5 samples start at 272, so sample 3 takes the bytes 276 and 277. The fault is shared
  // static state and has to be reset before the next test reads a file.
  FileFaults::failReadAtOffset = 276;  // inside sample 3
  ExpectError(57, [&] { o.data.GetSamples(o.file, 1, 4, o.messages); });
  FileFaults::Reset();
}

// The whole 32-bit range of a tiny file: the block is 4 GiB of zeros that the
// file cannot fill. It must either work without touching that memory or fail
// with the out-of-memory error; it must not bring the program down.
TEST(DataFile, HugeRangeOfATinyFile) {
  Opened o(Header(5, 0) + Samples2Bytes({42}));
  try {
    auto block = BlockOf<int16_t>(o.data.GetSamples(o.file, 1, kMax32, o.messages));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Count(), static_cast<std::size_t>(kMax32));
    EXPECT_EQ(block->At(1), 42);
    EXPECT_EQ(block->At(kMax32), 0);
  } catch (const TrendError& e) {
    EXPECT_EQ(e.Number(), 7);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer is detected in two ways, by a predefined macro or by __has_feature. The latter is
// tested in a nested #if, because a preprocessor without it could not parse the call on the #elif
// line.
#define KORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_ASAN 1
#endif
#endif

// With the address space capped, the allocation surely fails; that must come
// back as error 7 "Out of memory". Run in a child process so that the cap
// does not reach the other tests.
TEST(DataFileDeathTest, FailedAllocationIsTheOutOfMemoryError) {
#ifdef KORVANE_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the cap leaves";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The file is loaded before the cap is set, so the cap of 1 GiB meets the sample read. The exit
  // codes tell the outcomes apart: 0 is the expected error, 1 another trend error, 2 no error and
  // 3 a cap that could not be set.
  EXPECT_EXIT(
      {
        Opened o(Header(6, 4));
        rlimit cap{};
        cap.rlim_cur = cap.rlim_max = rlim_t{1} << 30;
        if (setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(3);
        try {
          o.data.GetSamples(o.file, 1, 100000000, o.messages);  // 1.6 GB of 16-byte records
        } catch (const TrendError& e) {
          std::_Exit(e.Number() == 7 && e.Description() == "Out of memory" ? 0 : 1);
        }
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace

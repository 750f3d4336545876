#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "DateTimeTools.h"
#include "FileFaults.h"
#include "MessageRecorder.h"
#include "RecordRange.h"
#include "SampleDecoder.h"
#include "TrendWriter.h"
#include "clsDataHeader.h"

namespace {

using trendwriter::DataHeaderFields;

constexpr int64_t kSeconds2005 = 1104537600;  // 2005-01-01 00:00:00 GMT
constexpr int64_t kTicks2005 = kTicks1601To1970 + kSeconds2005 * kTicksPerSecond;

// A bound as ticks after 2005 for a trace; the open ends have no difference that fits.
static std::string TicksAfter2005(int64_t t) {
  if (t == TickRange::kOpenFrom) return "open";
  if (t == TickRange::kOpenTo) return "open";
  return std::to_string(t - kTicks2005);
}
constexpr int64_t kSecond = kTicksPerSecond;

DataHeaderFields Header(int16_t version, int16_t historyType, int32_t periodMillis = 1000) {
  DataHeaderFields h;
  h.Version = version;
  h.HistoryType = historyType;
  h.SamplePeriodRaw = periodMillis;
  h.StartTime = version == 4 || version == 6 ? kTicks2005 : kSeconds2005;
  h.StartEvNo = 1;
  h.EndEvNo = 1000000;
  h.FilePointer = 1000000;
  return h;
}

// Event records at the given seconds after 2005-01-01, in the record kind of
// the version (12 bytes for 5, 16 bytes for 6).
std::string EventBytes(int16_t version, const std::vector<int64_t>& seconds) {
  if (version == 6) {
    std::vector<EventSample16> records;
    for (int64_t s : seconds) records.push_back({1.0, kTicks2005 + s * kSecond});
    return trendwriter::Events16Bytes(records);
  }
  std::vector<EventSample12> records;
  for (int64_t s : seconds) records.push_back({1, static_cast<int32_t>(kSeconds2005 + s), 0});
  return trendwriter::Events12Bytes(records);
}

class RecordRangeTest : public ::testing::Test {
 protected:
  void TearDown() override { FileFaults::Reset(); }

  // Locates each range in the file and holds the span against the sample
  // numbers whose decoded time the range contains: without Filter exactly
  // those, with it a span that holds them all.
  void ExpectSpansMatchTimes(const DataHeaderFields& fields, const std::string& records,
                             const std::vector<TickRange>& ranges, bool filter) {
    FileFaults::Reset();
    const std::string path = dir.Write("T.000", trendwriter::DataHeaderBytes(fields) + records);
    BinaryFile file(path);
    clsDataHeader header;
    header.Load(file, boxes);
    const SampleDecoder decoder(header);
    const int64_t count = decoder.SampleCount(header.FileSize);
    std::vector<std::byte> bytes(static_cast<std::size_t>(count * decoder.RecordSize()));
    std::vector<int64_t> ticks(static_cast<std::size_t>(count));
    file.ReadAt(decoder.RecordPosition(1), bytes.data(), bytes.size());
    decoder.Decode(bytes.data(), 1, count, ticks.data(), nullptr, nullptr, nullptr);
    // A periodic span comes from the header alone: any read of a record fails.
    if (!IsEventKind(decoder.Kind())) FileFaults::failReadAtOffset = decoder.RecordPosition(1);
    for (const TickRange& range : ranges) {
      SCOPED_TRACE("range [" + TicksAfter2005(range.From) + ", " + TicksAfter2005(range.To) +
                   ") ticks after 2005");
      const RecordSpan span = LocateRecords(decoder, file, count, range);
      // An empty or whole range needs no test of the times.
      if (!range.IsEmpty() && !range.IsWhole()) {
        EXPECT_EQ(span.Filter, filter);
      }
      for (int64_t n = 1; n <= count; ++n) {
        const bool inRange = range.Contains(ticks[static_cast<std::size_t>(n - 1)]);
        const bool inSpan = n >= span.First && n < span.End;
        if (span.Filter) {
          EXPECT_TRUE(!inRange || inSpan) << "sample " << n;
        } else {
          EXPECT_EQ(inRange, inSpan) << "sample " << n;
        }
      }
    }
  }

  // Ranges around samples 1 s apart from 2005-01-01 (the first 0 s, the last
  // lastSecond): open sides, bounds on a sample and between, empty, reversed,
  // wholly before and after.
  static std::vector<TickRange> Ranges(int64_t lastSecond) {
    const int64_t t0 = kTicks2005, tEnd = kTicks2005 + lastSecond * kSecond;
    return {
        {},
        {t0, TickRange::kOpenTo},
        {TickRange::kOpenFrom, t0},
        {TickRange::kOpenFrom, t0 + 1},
        {t0 + 3 * kSecond, t0 + 7 * kSecond},
        {t0 + 3 * kSecond - 1, t0 + 7 * kSecond + 1},
        {t0 + 3 * kSecond + 1, t0 + 3 * kSecond + 2},
        {t0 + 5 * kSecond, t0 + 5 * kSecond},
        {t0 + 7 * kSecond, t0 + 3 * kSecond},
        {t0 - 100 * kSecond, t0 - kSecond},
        {tEnd + 1, tEnd + 100 * kSecond},
        {tEnd, TickRange::kOpenTo},
        {t0 - kSecond, tEnd + kSecond},
    };
  }

  testsupport::MessageRecorder boxes;
  trendwriter::TempDir dir;
};

TEST_F(RecordRangeTest, PeriodicSpansByArithmetic) {
  for (const int16_t version : {5, 6}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string records = version == 6
                                    ? trendwriter::Samples8Bytes(std::vector<double>(20, 1.5))
                                    : trendwriter::Samples2Bytes(std::vector<int16_t>(20, 7));
    ExpectSpansMatchTimes(Header(version, 0), records, Ranges(19), false);
  }
}

TEST_F(RecordRangeTest, PeriodicSpanOfAHugeFileReadsNoRecord) {
  // A header that claims 50 million samples of 1 s, with no records behind
  // it: one hour from the second hour is found without a read.
  DataHeaderFields fields = Header(6, 0);
  const std::string path = dir.Write("T.000", trendwriter::DataHeaderBytes(fields));
  BinaryFile file(path);
  clsDataHeader header;
  header.Load(file, boxes);
  header.FileSize = header.HeaderSize + 50'000'000LL * 8;
  FileFaults::failReadAtOffset = header.HeaderSize;
  const RecordSpan span =
      LocateRecords(header, file, {kTicks2005 + 3600 * kSecond, kTicks2005 + 7200 * kSecond});
  EXPECT_EQ(span.First, 3601);
  EXPECT_EQ(span.End, 7201);
  EXPECT_FALSE(span.Filter);
}

TEST_F(RecordRangeTest, PeriodicWithoutARisingTime) {
  // A period of 0 holds every sample at the start: all or none.
  ExpectSpansMatchTimes(Header(5, 0, 0), trendwriter::Samples2Bytes({1, 2, 3}), Ranges(0), false);
  // A negative period lets the times fall: every sample is tested.
  ExpectSpansMatchTimes(Header(5, 0, -1000), trendwriter::Samples2Bytes({1, 2, 3, 4}), Ranges(3),
                        true);
}

TEST_F(RecordRangeTest, OrderedEventsByHalving) {
  // Repeated times, and a gap: sample n at the seconds below.
  const std::vector<int64_t> seconds = {0, 1, 1, 1, 3, 4, 7, 7, 8, 12, 19};
  for (const int16_t version : {5, 6}) {
    SCOPED_TRACE("version " + std::to_string(version));
    ExpectSpansMatchTimes(Header(version, 4), EventBytes(version, seconds), Ranges(19), false);
  }
}

TEST_F(RecordRangeTest, EventsOutOfOrderAreTestedOneByOne) {
  const std::vector<int64_t> seconds = {5, 6, 7, 0, 1, 19, 3};
  for (const int16_t version : {5, 6}) {
    SCOPED_TRACE("version " + std::to_string(version));
    ExpectSpansMatchTimes(Header(version, 4), EventBytes(version, seconds), Ranges(19), true);
  }
}

TEST_F(RecordRangeTest, LargeEventFilesAreCheckedBySpreadRecords) {
  // Beyond the records read whole: 100,000 events a second apart are in
  // order by the spread check and searched by halving; a ring that wrapped
  // (the older half behind the newer) fails the check.
  const int64_t count = 100'000;
  std::vector<int64_t> seconds(count);
  for (int64_t i = 0; i < count; ++i) seconds[static_cast<std::size_t>(i)] = i;
  const std::vector<TickRange> ranges = {
      {kTicks2005 + 70'000 * kSecond, kTicks2005 + 70'010 * kSecond},
      {kTicks2005 + 99'999 * kSecond, TickRange::kOpenTo}};
  ExpectSpansMatchTimes(Header(6, 4), EventBytes(6, seconds), ranges, false);
  std::rotate(seconds.begin(), seconds.begin() + 60'000, seconds.end());
  ExpectSpansMatchTimes(Header(6, 4), EventBytes(6, seconds), ranges, true);
}

TEST_F(RecordRangeTest, EmptyFileHasAnEmptySpan) {
  ExpectSpansMatchTimes(Header(5, 4), "", Ranges(0), false);
  ExpectSpansMatchTimes(Header(5, 0), "", Ranges(0), false);
}

}  // namespace

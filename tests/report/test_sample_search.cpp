#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BinaryFile.h"
#include "DateTimeTools.h"
#include "FileFaults.h"
#include "MessageRecorder.h"
#include "SampleSearch.h"
#include "TrendError.h"
#include "TrendWriter.h"

namespace {

using trendwriter::DataHeaderFields;
using Where = TimeSearchResult::Where;

constexpr int64_t kSeconds2005 = 1104537600;  // 2005-01-01 00:00:00 GMT
constexpr int64_t kTicks2005 = kTicks1601To1970 + kSeconds2005 * kTicksPerSecond;

class SampleSearch : public ::testing::Test {
 protected:
  void TearDown() override { FileFaults::Reset(); }

  // Writes the file and searches it for each time, the file opened and its
  // header loaded once, as the viewer does.
  std::vector<TimeSearchResult> Search(const DataHeaderFields& header, const std::string& samples,
                                       const std::vector<int64_t>& times) {
    const std::string path = dir.Write("T.000", trendwriter::DataHeaderBytes(header) + samples);
    BinaryFile file(path);
    clsDataHeader loaded;
    loaded.Load(file, boxes);
    std::vector<TimeSearchResult> results;
    for (int64_t t : times) results.push_back(FindSampleAtOrAfter(loaded, file, t));
    return results;
  }

  testsupport::MessageRecorder boxes;
  trendwriter::TempDir dir;
};

DataHeaderFields Periodic(int32_t periodMillis) {
  DataHeaderFields h;
  h.Version = 5;
  h.HistoryType = 0;
  h.SamplePeriodRaw = periodMillis;
  h.StartTime = kSeconds2005;
  return h;
}

DataHeaderFields Events(int16_t version) {
  DataHeaderFields h;
  h.Version = version;
  h.HistoryType = 4;
  h.StartEvNo = 1;
  h.EndEvNo = 1000000;
  return h;
}

// 12-byte events, sample n at 2005-01-01 plus 2 n seconds.
std::string EventsEveryTwoSeconds(int32_t count) {
  std::vector<EventSample12> records(static_cast<std::size_t>(count));
  for (int32_t n = 1; n <= count; ++n) {
    records[static_cast<std::size_t>(n - 1)] = {n, static_cast<int32_t>(kSeconds2005 + 2 * n), 0};
  }
  return trendwriter::Events12Bytes(records);
}

TEST_F(SampleSearch, PeriodicTrendsByArithmeticWithoutReadingSamples) {
  // 100 samples of 1.5 s: sample n at 2005-01-01 + 1.5 (n - 1) s.
  const DataHeaderFields header = Periodic(1500);
  const std::string samples = trendwriter::Samples2Bytes(std::vector<int16_t>(100, 7));
  // Any read of a sample record fails, so the answers come from the header.
  FileFaults::failReadAtOffset = trendwriter::HeaderSizeOf(5);
  const struct {
    int64_t ticks;
    Where where;
    int32_t sampleNo;
  } cases[] = {
      {kTicks2005, Where::Found, 1},
      {kTicks2005 + 1, Where::Found, 2},
      {kTicks2005 + 15 * kTicksPerSecond / 10, Where::Found, 2},
      {kTicks2005 + 15 * kTicksPerSecond / 10 + 1, Where::Found, 3},
      {kTicks2005 + 99 * 15 * kTicksPerSecond / 10, Where::Found, 100},
      {kTicks2005 + 99 * 15 * kTicksPerSecond / 10 + 1, Where::After, 0},
      {kTicks2005 - 1, Where::Before, 0},
  };
  std::vector<int64_t> times;
  for (const auto& c : cases) times.push_back(c.ticks);
  const std::vector<TimeSearchResult> results = Search(header, samples, times);
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(results[i].where, cases[i].where);
    EXPECT_EQ(results[i].sampleNo, cases[i].sampleNo);
    EXPECT_EQ(results[i].firstTicks, kTicks2005);
  }
  EXPECT_EQ(results[5].lastTicks, kTicks2005 + 99 * 15 * kTicksPerSecond / 10);
}

TEST_F(SampleSearch, PeriodicEdgeCases) {
  const std::string three = trendwriter::Samples2Bytes({1, 2, 3});
  // A period of 0: every sample at the start time.
  auto zero = Search(Periodic(0), three, {kTicks2005, kTicks2005 + 1});
  EXPECT_EQ(zero[0].where, Where::Found);
  EXPECT_EQ(zero[0].sampleNo, 1);
  EXPECT_EQ(zero[1].where, Where::After);
  // No samples at all.
  EXPECT_EQ(Search(Periodic(1000), "", {kTicks2005})[0].where, Where::NoSamples);
  // A period so long that the last sample lies past the 64-bit range: the
  // time is still found by arithmetic, without overflow.
  DataHeaderFields longPeriod = Periodic(std::numeric_limits<int32_t>::max());
  const std::string many = trendwriter::Samples2Bytes(std::vector<int16_t>(2000000, 0));
  const int64_t late = std::numeric_limits<int64_t>::max() - 1;
  const TimeSearchResult far = Search(longPeriod, many, {late})[0];
  ASSERT_EQ(far.where, Where::Found);
  const int64_t period = int64_t{std::numeric_limits<int32_t>::max()} * kTicksPerMilli;
  EXPECT_EQ(far.sampleNo, (late - kTicks2005 + period - 1) / period + 1);
}

TEST_F(SampleSearch, EventTrendsFindTheFirstSampleAtOrAfterTheTime) {
  // 70,000 events cross the boundary of the pieces read at a time.
  const std::string samples = EventsEveryTwoSeconds(70000);
  const int64_t two = 2 * kTicksPerSecond;
  const std::vector<TimeSearchResult> results =
      Search(Events(5), samples,
             {kTicks2005 + two, kTicks2005 + two + 1, kTicks2005 + 68000 * two - 1,
              kTicks2005 + 70000 * two, kTicks2005 + 70000 * two + 1, kTicks2005});
  EXPECT_EQ(results[0].where, Where::Found);
  EXPECT_EQ(results[0].sampleNo, 1);
  EXPECT_EQ(results[1].sampleNo, 2);
  EXPECT_EQ(results[2].sampleNo, 68000) << "found in the second piece";
  EXPECT_EQ(results[3].sampleNo, 70000);
  EXPECT_EQ(results[4].where, Where::After);
  EXPECT_EQ(results[4].lastTicks, kTicks2005 + 70000 * two);
  EXPECT_EQ(results[5].where, Where::Before);
  EXPECT_EQ(results[5].firstTicks, kTicks2005 + two);
}

TEST_F(SampleSearch, EventSearchStopsAtTheSampleFound) {
  const std::string samples = EventsEveryTwoSeconds(200000);
  // Reads past the first piece fail: a time in it is found without them.
  FileFaults::failReadAtOffset = trendwriter::HeaderSizeOf(5) + 65536 * 12;
  const TimeSearchResult early = Search(Events(5), samples, {kTicks2005 + 20 * kTicksPerSecond})[0];
  EXPECT_EQ(early.where, Where::Found);
  EXPECT_EQ(early.sampleNo, 10);
  // The same fault stops a search that has to read on.
  EXPECT_THROW(Search(Events(5), samples, {kTicks2005 + 300000 * kTicksPerSecond}), TrendError);
}

TEST_F(SampleSearch, SixteenByteEventsAndAnUnknownHistoryType) {
  const std::vector<EventSample16> records = {
      {1.5, kTicks2005}, {2.5, kTicks2005 + 10}, {3.5, kTicks2005 + 20}};
  const auto results =
      Search(Events(6), trendwriter::Events16Bytes(records), {kTicks2005 + 11, kTicks2005 + 20});
  EXPECT_EQ(results[0].sampleNo, 3);
  EXPECT_EQ(results[1].sampleNo, 3);

  DataHeaderFields unknown = Periodic(1000);
  unknown.HistoryType = 2;
  EXPECT_EQ(Search(unknown, trendwriter::Samples2Bytes({1, 2}), {kTicks2005})[0].where,
            Where::NoSamples);
}

}  // namespace

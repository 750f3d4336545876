/*
 * Checks how trends are cut into time buckets: first the parsing of bucket widths and aggregate
 * names, then the table built from files. The table test writes one periodic and one event file to
 * a temporary folder, aggregates all rows in one call as the reference, and expects the same cells
 * when the rows are fetched in smaller windows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlignedBuckets.h"
#include "DateTimeTools.h"
#include "MessageRecorder.h"
#include "TrendWriter.h"

namespace {

using trendwriter::DataHeaderFields;

constexpr int64_t kSeconds2005 = 1104537600;
constexpr int64_t kSecond = kTicksPerSecond;

TEST(AlignInterval, TextsAndTicks) {
  const struct {
    const char* text;
    int64_t ticks;  // 0: refused
  } cases[] = {
      {"60s", 60 * kSecond},
      {"15min", 900 * kSecond},
      {"1h", 3600 * kSecond},
      {"1d", kTicksPerDay},
      {"90", 90 * kSecond},
      {"1.5s", 15 * kSecond / 10},
      {".5min", 30 * kSecond},
      {"0.0000001", 1},
      {"0.00000001", 0},
      {"0", 0},
      {"", 0},
      {"s", 0},
      {"-5s", 0},
      {"5 min", 0},
      {"5m", 0},
      {"1e3", 0},
      {"99999999999999999d", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A refusal is nullopt, which value_or turns into the table's 0. A tick is 100 ns, so
    // 0.0000001 s gives 1 tick and a tenth of that is refused.
    const std::optional<int64_t> ticks = ParseAlignInterval(c.text);
    EXPECT_EQ(ticks.value_or(0), c.ticks);
  }
  EXPECT_EQ(ParseAlignAggregates("count,first").value(),
            (std::vector<AlignAggregate>{AlignAggregate::Count, AlignAggregate::First}));
  EXPECT_FALSE(ParseAlignAggregates("mean,"));
  EXPECT_FALSE(ParseAlignAggregates(""));
}

// Compares exactly, sums included, so a window may not round differently from the single pass.
bool SameCell(const AlignedCell& a, const AlignedCell& b) {
  return a.count == b.count && a.finite == b.finite && a.sum == b.sum && a.min == b.min &&
         a.max == b.max && a.firstTicks == b.firstTicks && a.lastTicks == b.lastTicks &&
         a.firstValue == b.firstValue && a.lastValue == b.lastValue;
}

TEST(AlignedTableTest, WindowsOfAnySizeGiveTheCellsOfOnePass) {
  testsupport::MessageRecorder boxes;
  trendwriter::TempDir dir;
  // 3,000 samples of 7 s and 2,000 events out of order, on 60 s buckets.
  DataHeaderFields periodic;
  periodic.Version = 5;
  periodic.SamplePeriodRaw = 7000;
  periodic.StartTime = kSeconds2005 + 13;
  periodic.FilePointer = 3000;
  std::vector<int16_t> values;
  for (int i = 0; i < 3000; ++i) values.push_back(static_cast<int16_t>(i % 100));
  const std::string a = dir.Write(
      "A.000", trendwriter::DataHeaderBytes(periodic) + trendwriter::Samples2Bytes(values));
  DataHeaderFields events = periodic;
  events.HistoryType = 4;
  events.StartEvNo = 0;
  events.EndEvNo = 2000;
  std::vector<EventSample12> records;
  for (int i = 0; i < 2000; ++i) {
    // 7919 and 20000 share no factor, so no second repeats: the offsets run 0, 7919, 15838, 3757
    // and so on.
    records.push_back({i, static_cast<int32_t>(kSeconds2005 + (i * 7919) % 20000), i % 1000});
  }
  const std::string b = dir.Write(
      "B.000", trendwriter::DataHeaderBytes(events) + trendwriter::Events12Bytes(records));

  const AlignedTable table({a, b}, 60 * kSecond, {}, boxes);
  ASSERT_GT(table.Rows(), 300);
  std::vector<AlignedCell> whole;
  table.Aggregate(0, table.Rows(), whole);
  // The last sample lies at 13 + 2999 * 7 = 21,006 s, about 350 buckets, so 1000 asks for more
  // than the table has and the min below cuts it.
  for (const int64_t window : {1, 7, 64, 1000}) {
    SCOPED_TRACE(window);
    std::vector<AlignedCell> cells, part;
    for (int64_t first = 0; first < table.Rows(); first += window) {
      // Aggregate has to replace what part holds; appending would make cells longer than whole.
      table.Aggregate(first, std::min(window, table.Rows() - first), part);
      cells.insert(cells.end(), part.begin(), part.end());
    }
    ASSERT_EQ(cells.size(), whole.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      ASSERT_TRUE(SameCell(cells[i], whole[i])) << "cell " << i;
    }
  }
  // Comparing windows cannot show a sample that both ways drop, so the total is checked too.
  int64_t counted = 0;
  for (const AlignedCell& cell : whole) counted += cell.count;
  EXPECT_EQ(counted, 3000 + 2000);
}

}  // namespace

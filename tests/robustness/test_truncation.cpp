// Every prefix of a valid trend file of each layout and record kind, as a
// half-copied disk leaves it, goes through the report, the listing and the
// export: each ends in a report or a numbered error, and nothing breaks.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "TrendSeeds.h"

namespace {

using trendfuzz::RunResult;
using trendseeds::Seed;

// The sample count of a data file of `length` bytes, worked out here on its
// own: whole records after the header, a part-record of more than half a
// record counting as one, a half rounding to even.
int64_t ExpectedSampleCount(int version, bool event, std::size_t length) {
  const int headerSize = trendwriter::HeaderSizeOf(length > 138 ? version : 0);
  const int sampleSize =
      RecordSizeOf(RecordKindOf(version, event ? kEventHistory : kPeriodicHistory));
  return static_cast<int64_t>(
      std::nearbyint((static_cast<double>(length) - headerSize) / sampleSize));
}

void ReportCases(const std::string& what, int cases) {
  std::cout << what << ": " << cases << " cases\n";
  ::testing::Test::RecordProperty("cases", cases);
}

struct DataKind {
  int version;
  bool event;
};

void PrintTo(const DataKind& k, std::ostream* os) {
  *os << "version " << k.version << (k.event ? " events" : " periodic");
}

std::vector<DataKind> AllDataKinds() {
  std::vector<DataKind> kinds;
  for (const int version : trendseeds::kAllVersions) {
    for (const bool event : {false, true}) kinds.push_back({version, event});
  }
  return kinds;
}

class DataFileTruncation : public ::testing::TestWithParam<DataKind> {};

TEST_P(DataFileTruncation, EveryPrefixIsReportedListedAndExported) {
  const auto [version, event] = GetParam();
  trendwriter::TempDir dir;
  int cases = 0;
  const std::string whole = trendseeds::DataFileBytes(version, event, 7);
  const std::string hst = trendseeds::HistoryBytes(version, 1, 0, event);
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    const std::string_view prefix(whole.data(), n);
    SCOPED_TRACE("first " + std::to_string(n) + " of " + std::to_string(whole.size()) + " bytes");
    const RunResult alone = trendfuzz::CheckDataInput(dir, prefix);
    ++cases;
    ASSERT_TRUE(alone.Clean()) << alone.Describe();
    EXPECT_NE(alone.report.empty(), alone.reportError == 0);

    // Zero bytes stand in for the missing ones, so every prefix still lists:
    // the whole records, the part-record counted as the rounding says, or the
    // single line for no samples.
    ASSERT_EQ(alone.pages.size(), 2u);
    const trendfuzz::PageResult& first = alone.pages[0];
    ASSERT_TRUE(first.returned);
    ASSERT_EQ(first.listed.Ending, ListEnding::Completed);
    const int64_t count = ExpectedSampleCount(version, event, n);
    if (count > 0) {
      EXPECT_EQ(first.listed.Value, count);
      EXPECT_EQ(first.lines, count);
    } else {
      EXPECT_EQ(first.lines, 1);
      EXPECT_EQ(first.lastLine, "No valid samples to display");
    }

    const RunResult exported =
        trendfuzz::CheckTrendInput(dir, trendfuzz::JoinTrendInput({hst, std::string(prefix)}));
    ++cases;
    ASSERT_TRUE(exported.Clean()) << exported.Describe();
    EXPECT_EQ(exported.outcome, ExportOutcome::Saved);
  }
  ReportCases("data file v" + std::to_string(version) + " " + trendseeds::KindName(event), cases);
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, DataFileTruncation, ::testing::ValuesIn(AllDataKinds()),
                         [](const ::testing::TestParamInfo<DataKind>& info) {
                           return "V" + std::to_string(info.param.version) +
                                  (info.param.event ? "Event" : "Periodic");
                         });

class HistoryFileTruncation : public ::testing::TestWithParam<Seed> {};

TEST_P(HistoryFileTruncation, EveryPrefixIsReportedAndExported) {
  const Seed& seed = GetParam();
  trendwriter::TempDir dir;
  int cases = 0;
  // 8-byte event records: the export of each prefix stays cheap.
  const std::string data = trendseeds::DataFileBytes(6, true, 4);
  for (std::size_t n = 0; n <= seed.bytes.size(); ++n) {
    const std::string prefix = seed.bytes.substr(0, n);
    SCOPED_TRACE("first " + std::to_string(n) + " of " + std::to_string(seed.bytes.size()) +
                 " bytes");
    const RunResult alone = trendfuzz::CheckHistoryInput(dir, prefix);
    ++cases;
    ASSERT_TRUE(alone.Clean()) << alone.Describe();
    EXPECT_NE(alone.report.empty(), alone.reportError == 0);

    const RunResult exported =
        trendfuzz::CheckTrendInput(dir, trendfuzz::JoinTrendInput({prefix, data, data}));
    ++cases;
    ASSERT_TRUE(exported.Clean()) << exported.Describe();
    EXPECT_NE(exported.outcome, ExportOutcome::Cancelled);
  }
  ReportCases("history file " + seed.name, cases);
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, HistoryFileTruncation,
                         ::testing::ValuesIn(trendseeds::HistorySeeds()),
                         [](const ::testing::TestParamInfo<Seed>& info) {
                           std::string name;
                           for (char c : info.param.name) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace

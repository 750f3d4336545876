#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BinaryFile.h"
#include "DataFileCsv.h"
#include "DateTimeTools.h"
#include "EngineFakes.h"
#include "FileFaults.h"
#include "ListSamples.h"
#include "PreviousTexts.h"
#include "ReferenceListing.h"
#include "SampleText.h"
#include "StringTools.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "TrendError.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

using enginefakes::MessageRecorder;
using enginefakes::RecordingList;
using enginefakes::TestProgress;
using testsupport::ExpectError;
using trendwriter::DataHeaderFields;
using trendwriter::DoubleFromBits;

constexpr int64_t kSeconds20050102 = 1104660000;  // 2005-01-02 10:00:00
constexpr int64_t kTicks20050102 = (kSeconds20050102 + kSeconds1601To1970) * kTicksPerSecond;

using testsupport::ReferenceCsv;

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", at)) {
    lines.push_back(text.substr(at, p - at));
    at = p + 2;
  }
  EXPECT_EQ(at, text.size()) << "text after the last CR LF";
  return lines;
}

// ---- Fixtures: a data file written by the trend writer, opened and loaded.

class ListSamplesTest : public ::testing::Test {
 protected:
  void SetUp() override { FileFaults::Reset(); }
  void TearDown() override {
    FileFaults::Reset();
    file_.reset();
  }

  void Open(const DataHeaderFields& fields, const std::string& samples) {
    file_.reset();
    path_ = dir_.Write("trend.001", trendwriter::DataHeaderBytes(fields) + samples);
    file_ = std::make_unique<BinaryFile>(path_);
    data_ = LoadTrendFile(path_, *file_, messages_).data;
  }

  // The reference listing (tests/support) over the open data file; it must end
  // without an error on the files these tests list.
  std::vector<std::string> ReferenceLines(int32_t first, int32_t last, bool hide, bool csv) {
    const testsupport::ReferenceListing reference =
        testsupport::ReferenceLines(*data_, first, last, hide, csv);
    EXPECT_TRUE(reference.loaded && !reference.stopped && reference.error == 0)
        << "reference listing " << first << ".." << last << ": error " << reference.error;
    return reference.lines;
  }

  ListResult ListPage(int32_t& start, bool hide = false) {
    return ListSamples(data_, list_, start, *file_, hide, bar_.window, messages_);
  }
  ListResult Export(std::vector<std::string>& lines, bool hide = true, int32_t fileCount = 1,
                    int32_t fileIndex = 1) {
    const std::string csvPath = dir_.PathOf("out.csv");
    ListResult r{};
    {
      TextFile csv(csvPath);
      r = ExportDataFileCsv(data_, *file_, csv, fileCount, fileIndex, hide, bar_.window, messages_);
      csv.Close();
    }
    lines = SplitCrLf(trendwriter::ReadFileBytes(csvPath));
    return r;
  }

  static DataHeaderFields Periodic2(int32_t periodMillis = 1500) {
    DataHeaderFields f;
    f.Version = 5;
    f.HistoryType = 0;
    f.EngZero = 0;
    f.EngFull = 100;
    f.sEngUnits = "%";
    f.SamplePeriodRaw = periodMillis;
    f.StartTime = kSeconds20050102;
    f.FilePointer = 1'000'000;
    return f;
  }

  trendwriter::TempDir dir_;
  std::string path_;
  std::unique_ptr<BinaryFile> file_;
  std::shared_ptr<clsDataFile> data_;
  RecordingList list_;
  TestProgress bar_;
  MessageRecorder messages_;
};

TEST(ListSamplesTexts, RawEventTimeText) {
  struct Case {
    int64_t ticks;
    std::string expected;
  } cases[] = {
      {127'491'336'001'230'000, "12749133600123"},
      {127'491'336'001'234'567, "12749133600123.4567"},
      {127'491'336'001'234'500, "12749133600123.45"},
      {127'491'336'001'230'001, "12749133600123.0001"},
      {127'491'336'001'231'000, "12749133600123.1"},
      {127'491'336'001'230'500, "12749133600123.05"},
      {127'491'336'001'230'010, "12749133600123.001"},
      {120'000'000'050'000, "12000000005"},  // zeros inside the last eight digits
      {999'999'990'000, "99999999"},         // the eight digits and the ninth
      {1'000'000'000'000, "100000000"},
      {-1'000'000'012'345, "-100000001.2345"},
      {0, "0"},
      {5, "0.0005"},
      {-15'000, "-1.5"},
      {-5, "-0.0005"},
      {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
      {std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    AppendRawTimeText(out, c.ticks);
    EXPECT_EQ(out, "x" + c.expected);
  }
}

// The raw time text, alone and from one writer of a run of counts, against
// the text the program wrote before: any 64-bit count, the counts of the
// calendar with every number of trailing zeros in the remainder, the counts
// beside each new digit of the millisecond count, and event times in a row
// (steps from 0 to 3 s, across the writer's kept digits, and back).
TEST(ListSamplesTexts, RawEventTimeTextAsBefore) {
  std::mt19937_64 random(5);
  RawTimeTextWriter writer;
  long differences = 0;
  const auto expectSame = [&](int64_t ticks) {
    std::string text;
    AppendRawTimeText(text, ticks);
    char written[kRawTimeRoom];
    const std::string fromWriter(written, writer.Write(written, ticks));
    const std::string before = testsupport::PreviousRawTimeText(ticks);
    if ((text != before || fromWriter != before) && ++differences <= 20) {
      ADD_FAILURE() << ticks << ": " << text << " and " << fromWriter << " instead of " << before;
    }
  };
  int64_t t = 127'491'336'000'000'000;
  for (int i = 0; i < 1'000'000; ++i) {
    t += static_cast<int64_t>(random() % 30'000'001) - (i % 1000 == 0 ? 50'000'000'000 : 0);
    expectSame(t);
  }
  // The least count has the same millisecond count as the greatest, read
  // without its sign.
  expectSame(std::numeric_limits<int64_t>::max());
  expectSame(std::numeric_limits<int64_t>::min());
  std::uniform_int_distribution<int64_t> calendar(0, 2'650'467'743'999'999'999);  // to 9999
  const int64_t steps[] = {1, 10, 100, 1000, 10000};
  for (int i = 0; i < 1'000'000; ++i) {
    expectSame(static_cast<int64_t>(random()));
    const int64_t step = steps[i % 5];
    expectSame(calendar(random) / step * step);
  }
  for (int64_t power = 1; power <= std::numeric_limits<int64_t>::max() / 10; power *= 10) {
    for (int64_t d = -20'001; d <= 20'001; d += 7) {
      expectSame(power + d);
      expectSame(-power + d);
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(ListSamplesTexts, CsvReplacementChain) {
  struct Case {
    std::string line, csv;
  } cases[] = {
      {"01/02/2005 10:00:03.000 GMT\t16000 [50 %]", "01/02/2005 10:00:03.000 GMT,16000,50 %"},
      {"t\t-32001 [<NA>]", "t,-32001,,NA"},
      {"t\t1 [2 %] <Uninitialized data>", "t,1,2 % ,Uninitialized data"},
      {"a[b", "a[b"},  // a "[" without a blank before it stays
      {"a  [[b", "a ,[b"},
      {"a ][b", "a [b"},  // removing "]" does not make a new " [" count
      {"<<>>\t\t", ",,,,"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCsvLineText(out, c.line);
    EXPECT_EQ(out, c.csv) << c.line;
    EXPECT_EQ(ReferenceCsv(c.line), c.csv) << c.line;
  }
  // The one-pass form against the replacements in turn, over lines made of
  // the characters that matter.
  std::mt19937 rng(7);
  const char alphabet[] = {' ', '[', ']', '<', '>', '\t', 'a', ','};
  for (int i = 0; i < 20000; ++i) {
    std::string line(rng() % 12, ' ');
    for (char& c : line) c = alphabet[rng() % sizeof alphabet];
    std::string out;
    AppendCsvLineText(out, line);
    ASSERT_EQ(out, ReferenceCsv(line)) << "[" << line << "]";
    EXPECT_EQ(out.find_first_of("\t]<>"), std::string::npos);
  }
}

TEST(ListSamplesTexts, ProgressPercentages) {
  // A list page 1..32768.
  EXPECT_EQ(ProgressPercent(1000, 1, 32768, 0, 0), 3);
  EXPECT_EQ(ProgressPercent(32000, 1, 32768, 0, 0), 98);
  // Export of file 2 of 4 with 10,000 samples.
  EXPECT_EQ(ProgressPercent(5000, 1, 10000, 4, 2), 37);
  EXPECT_EQ(ProgressPercent(10000, 1, 10000, 4, 2), 50);
  // Half to even: 2.5 -> 2, 3.5 -> 4 (a page 1..201: n 6 -> 2.5 %).
  EXPECT_EQ(ProgressPercent(6, 1, 201, 0, 0), 2);
  EXPECT_EQ(ProgressPercent(8, 1, 201, 0, 0), 4);
  // A one-sample page has no span to divide.
  EXPECT_EQ(ProgressPercent(7, 7, 7, 0, 0), 0);
}

TEST_F(ListSamplesTest, WorkedPeriodicExample) {
  Open(Periodic2(1500), trendwriter::Samples2Bytes({100, 200, 16000, -32001}));
  int32_t start = 1;
  const ListResult r = ListPage(start);
  EXPECT_EQ(r.Value, 4);
  EXPECT_EQ(r.Ending, ListEnding::Completed);
  ASSERT_EQ(list_.lines.size(), 4u);
  EXPECT_EQ(list_.lines[0], "1. 01/02/2005 10:00:00.000 GMT\t100 [0.3125 %]");
  EXPECT_EQ(list_.lines[1], "2. 01/02/2005 10:00:01.500 GMT\t200 [0.625 %]");
  EXPECT_EQ(list_.lines[2], "3. 01/02/2005 10:00:03.000 GMT\t16000 [50 %]");
  EXPECT_EQ(list_.lines[3], "4. 01/02/2005 10:00:04.500 GMT\t-32001 [<NA>]");

  std::vector<std::string> csv;
  EXPECT_EQ(Export(csv, false).Value, 4);
  EXPECT_EQ(csv, (std::vector<std::string>{
                     "01/02/2005 10:00:00.000 GMT,100,0.3125 %",
                     "01/02/2005 10:00:01.500 GMT,200,0.625 %",
                     "01/02/2005 10:00:03.000 GMT,16000,50 %",
                     "01/02/2005 10:00:04.500 GMT,-32001,,NA",
                 }));
  Export(csv, true);
  EXPECT_EQ(csv.size(), 3u);  // the export leaves the <NA> sample out
}

TEST_F(ListSamplesTest, EventSampleLines) {
  DataHeaderFields f;
  f.Version = 6;
  f.HistoryType = 4;
  f.StartEvNo = 10;
  f.EndEvNo = 12;  // two samples hold data
  Open(f, trendwriter::Events16Bytes(
              {{12.5, 127'491'336'001'230'000},
               {DoubleFromBits(trendwriter::kGatedBits), 127'491'336'001'234'567},
               {7.25, 127'491'336'011'234'567}}));
  int32_t start = 1;
  ListPage(start);
  EXPECT_EQ(list_.lines,
            (std::vector<std::string>{
                "1. 12749133600123 [01/02/2005 10:00:00.123 GMT]\t12.5",
                "2. 12749133600123.4567 [01/02/2005 10:00:00.123 GMT]\t<GATED>",
                "3. 12749133601123.4567 [01/02/2005 10:00:01.123 GMT]\t7.25 <Uninitialized data>",
            }));
  std::vector<std::string> csv;
  Export(csv, false);
  EXPECT_EQ(csv, (std::vector<std::string>{
                     "12749133600123,01/02/2005 10:00:00.123 GMT,12.5",
                     "12749133600123.4567,01/02/2005 10:00:00.123 GMT,,GATED",
                     "12749133601123.4567,01/02/2005 10:00:01.123 GMT,7.25 ,Uninitialized data",
                 }));
}

// The engine's texts against the reference over varied data: every record
// kind, marks, units with brackets and control characters, times around day
// and millisecond boundaries, before 1601 and at the end of the calendar.
TEST_F(ListSamplesTest, MatchesTheReferenceOverVariedData) {
  std::mt19937 rng(2024);
  const int32_t kCount = 5000;
  auto pick = [&](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
  };

  std::vector<std::pair<DataHeaderFields, std::string>> trends;
  {  // 2-byte periodic, scaled, units that hold the CSV characters
    DataHeaderFields f = Periodic2(250);
    f.StartTime = 1104537600 + 86400 - 3;  // three seconds before midnight
    f.EngZero = -50;
    f.EngFull = 150;
    f.sEngUnits = "[m]\t<x>";
    f.FilePointer = 4000;
    std::vector<int16_t> v(kCount);
    for (auto& x : v)
      x = static_cast<int16_t>(pick(0, 9) == 0 ? -32001 - pick(0, 1) : pick(-32768, 32767));
    trends.push_back({f, trendwriter::Samples2Bytes(v)});
    f.EngZero = 0;
    f.EngFull = 32000;  // unscaled
    f.SamplePeriodRaw = 1000;
    trends.push_back({f, trendwriter::Samples2Bytes(v)});
  }
  {  // 8-byte periodic with tick start times just below a millisecond turn
    DataHeaderFields f = Periodic2(1001);
    f.Version = 6;
    f.StartTime = kTicks20050102 + 9'995'000;
    f.FilePointer = 4500;
    std::vector<double> v(kCount);
    const uint64_t oddValues[] = {trendwriter::kNaBits,  trendwriter::kGatedBits,
                                  0xFFFFBBBB00000000ULL, 0x7FF0000000000000ULL,
                                  0xFFF0000000000000ULL, 0x7FF8000000000001ULL};
    for (auto& x : v) {
      const auto kind = pick(0, 9);
      if (kind == 0) {
        x = DoubleFromBits(oddValues[pick(0, 5)]);
      } else if (kind == 1) {
        x = DoubleFromBits(static_cast<uint64_t>(pick(0, std::numeric_limits<int64_t>::max())));
      } else {
        x = static_cast<double>(pick(-1'000'000, 1'000'000)) / 64.0;
      }
    }
    trends.push_back({f, trendwriter::Samples8Bytes(v)});
  }
  {  // 12-byte events with odd millisecond fields
    DataHeaderFields f;
    f.Version = 3;
    f.HistoryType = 4;
    f.EngZero = 0;
    f.EngFull = 10;
    f.sEngUnits = "bar";
    f.StartEvNo = 100;
    f.EndEvNo = 100 + 4800;
    std::vector<EventSample12> v(kCount);
    int32_t s = static_cast<int32_t>(kSeconds20050102);
    for (auto& e : v) {
      s += static_cast<int32_t>(pick(0, 90000));
      e = {static_cast<int32_t>(pick(0, 9) == 0 ? -32001 : pick(-100000, 100000)), s,
           static_cast<int32_t>(pick(-1500, 2500))};
    }
    // Values at the ends of 32 bits; times before 1970 and at the end of 32-bit
    // seconds; a run of seconds across the turn of a year.
    v[0] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), -1};
    v[1] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 999};
    v[2] = {32768, -1, 1000};
    v[3] = {-32769, 0, -1000};
    const int32_t yearEnd = 1136073600 - 2;  // 2005-12-31 23:59:58
    for (int32_t i = 0; i < 40; ++i) {
      v[4 + i] = {i * 1000, yearEnd + i / 8, static_cast<int32_t>(i % 8 * 250 - 500)};
    }
    trends.push_back({f, trendwriter::Events12Bytes(v)});
  }
  {  // 16-byte events: arbitrary tick counts, before 1601 and up to 9999
    DataHeaderFields f;
    f.Version = 6;
    f.HistoryType = 4;
    f.EndEvNo = kCount;
    std::vector<EventSample16> v(kCount);
    for (auto& e : v) {
      const auto kind = pick(0, 5);
      int64_t t = 0;
      if (kind == 0)
        t = -pick(0, 400'000'000'000'000'000LL);  // back to the 4th century
      else if (kind == 1)
        t = kTicksCalendarEnd - 1 - pick(0, 200'000'000);
      else if (kind == 2)
        t = pick(0, 3'000'000) * 86'400 * kTicksPerSecond - pick(0, 20'000);
      else if (kind == 3)
        t = kTicks20050102 + pick(0, 1000) * kTicksPerSecond + 9'995'000 - pick(0, 1) * 5000;
      else
        t = pick(0, kTicksCalendarEnd - 1);
      e = {static_cast<double>(pick(-1000, 1000)) / 8.0, t};
    }
    // The first seconds of 1601, one after the other.
    v[0].Ticks = 3;
    v[1].Ticks = 10'000'003;
    v[2].Ticks = 20'004'999;
    trends.push_back({f, trendwriter::Events16Bytes(v)});
  }

  for (std::size_t i = 0; i < trends.size(); ++i) {
    SCOPED_TRACE("trend " + std::to_string(i));
    Open(trends[i].first, trends[i].second);
    for (bool hide : {false, true}) {
      int32_t start = 1;
      ListSamples(data_, list_, start, *file_, hide, bar_.window, messages_);
      EXPECT_EQ(list_.lines, ReferenceLines(1, kCount, hide, false));
    }
    for (bool hide : {false, true}) {
      std::vector<std::string> csv;
      Export(csv, hide);
      EXPECT_EQ(csv, ReferenceLines(1, kCount, hide, true));
    }
  }
}

// The value texts of one list call must not leak into the next: two trends
// with the same values but other units or scaling (the texts are kept while
// both stay the same), listed in turn more often than the engine's generation
// count runs before it wraps.
TEST_F(ListSamplesTest, ValueTextsDoNotCarryOverBetweenCalls) {
  std::vector<EventSample12> v(40);
  for (int32_t i = 0; i < 40; ++i) {
    v[i] = {i * 813 - 16000, static_cast<int32_t>(kSeconds20050102) + i, i * 7};
  }
  DataHeaderFields f;
  f.Version = 5;
  f.HistoryType = 4;
  f.EngZero = 0;
  f.EngFull = 10;
  f.sEngUnits = "bar";
  f.StartEvNo = 1;
  f.EndEvNo = 41;
  const std::function<void(DataHeaderFields&)> changes[] = {
      [](DataHeaderFields& g) {
        g.EngFull = 20;
        g.sEngUnits = "psi";
      },
      [](DataHeaderFields& g) { g.sEngUnits = "ba"; },
      [](DataHeaderFields& g) { g.EngZero = 1; },
      [](DataHeaderFields& g) { g.EngFull = 10.000000000000002; },
      [](DataHeaderFields&) {},  // the same facts: the texts made before serve
  };
  for (std::size_t change = 0; change < std::size(changes); ++change) {
    DataHeaderFields g = f;
    changes[change](g);
    for (int call = 0; call < (change == 0 ? 300 : 4); ++call) {
      SCOPED_TRACE("change " + std::to_string(change) + ", call " + std::to_string(call));
      Open(call % 2 == 0 ? f : g, trendwriter::Events12Bytes(v));
      int32_t start = 1;
      ListPage(start);
      ASSERT_EQ(list_.lines, ReferenceLines(1, 40, false, false));
    }
  }
}

// A list call entered again while one is adding its lines (as the display may
// do while it runs) leaves both listings whole.
TEST_F(ListSamplesTest, ListCallEnteredAgainFromTheList) {
  struct NestingList : RecordingList {
    std::function<void()> onFirstLine;
    void AddItem(std::string_view line) override {
      if (onFirstLine) std::exchange(onFirstLine, nullptr)();
      RecordingList::AddItem(line);
    }
  };
  std::vector<EventSample12> v(3000);
  for (int32_t i = 0; i < 3000; ++i) {
    v[i] = {i % 500 - 250, static_cast<int32_t>(kSeconds20050102) + i * 3, i % 1000};
  }
  DataHeaderFields f;
  f.Version = 5;
  f.HistoryType = 4;
  f.StartEvNo = 1;
  f.EndEvNo = 3001;
  Open(f, trendwriter::Events12Bytes(v));
  int32_t start = 1;
  ListPage(start);
  const std::vector<std::string> whole = ReferenceLines(1, 3000, false, false);
  ASSERT_EQ(list_.lines, whole);

  NestingList outer;
  RecordingList inner;
  outer.onFirstLine = [&] {
    int32_t start = 2001;
    ListSamples(data_, inner, start, *file_, false, bar_.window, messages_);
  };
  start = 1;
  ListSamples(data_, outer, start, *file_, false, bar_.window, messages_);
  EXPECT_EQ(outer.lines, whole);
  EXPECT_EQ(inner.lines, ReferenceLines(2001, 3000, false, false));
}

TEST_F(ListSamplesTest, PagesAndTheLastPage) {
  struct Case {
    int32_t count, requested, start, first, last;
  } cases[] = {
      {32768, 1, 1, 1, 32768},
      {32768, -1, 1, 1, 32768},
      {65536, -1, 32769, 32769, 65536},
      {65537, -1, 65537, 65537, 65537},
      {40000, -1, 32769, 32769, 40000},
      {40000, 32769, 32769, 32769, 40000},
      {65537, 32769, 32769, 32769, 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.requested));
    Open(Periodic2(1000), trendwriter::Samples2Bytes(std::vector<int16_t>(c.count, 5)));
    int32_t start = c.requested;
    EXPECT_EQ(ListPage(start).Value, c.count);
    EXPECT_EQ(start, c.start);
    ASSERT_EQ(list_.lines.size(), static_cast<std::size_t>(c.last - c.first + 1));
    EXPECT_EQ(list_.lines.front().substr(0, std::to_string(c.first).size() + 2),
              std::to_string(c.first) + ". ");
    EXPECT_EQ(list_.lines.back().substr(0, std::to_string(c.last).size() + 2),
              std::to_string(c.last) + ". ");
  }
}

TEST_F(ListSamplesTest, EmptyPagesShowTheNoSamplesLine) {
  // No samples, no samples left on the page, every sample hidden.
  struct Case {
    int32_t count, requested;
    bool allNA;
    int32_t start;
  } cases[] = {{0, 1, false, 1}, {0, -1, false, 1}, {10, 32769, false, 32769}, {10, 1, true, 1}};
  for (const auto& c : cases) {
    Open(Periodic2(),
         trendwriter::Samples2Bytes(std::vector<int16_t>(c.count, c.allNA ? -32001 : 1)));
    int32_t start = c.requested;
    const ListResult r = ListPage(start, true);
    EXPECT_EQ(r.Value, c.count);
    EXPECT_EQ(r.Ending, ListEnding::Completed);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(list_.lines, std::vector<std::string>{"No valid samples to display"});
    EXPECT_TRUE(list_.visible);
  }
  EXPECT_TRUE(messages_.shown.empty());
  // Export mode writes nothing for them.
  std::vector<std::string> csv;
  Export(csv);
  EXPECT_TRUE(csv.empty());
}

TEST_F(ListSamplesTest, PartRecordCountsAsASample) {
  // 7 bytes of 2-byte samples: 3.5 rounds to 4; the fourth holds one byte.
  Open(Periodic2(1000), trendwriter::Samples2Bytes({1, 2, 3}) + std::string("\x05", 1));
  int32_t start = 1;
  EXPECT_EQ(ListPage(start).Value, 4);
  ASSERT_EQ(list_.lines.size(), 4u);
  EXPECT_EQ(list_.lines[3], "4. 01/02/2005 10:00:03.000 GMT\t5 [0.015625 %]");
  // 5 bytes: 2.5 rounds to 2.
  Open(Periodic2(1000), trendwriter::Samples2Bytes({1, 2}) + std::string("\x05", 1));
  start = 1;
  EXPECT_EQ(ListPage(start).Value, 2);
  EXPECT_EQ(list_.lines.size(), 2u);
}

TEST_F(ListSamplesTest, ListIsFilledWhileHiddenAndShownAfter) {
  Open(Periodic2(), trendwriter::Samples2Bytes({1, 2, 3}));
  list_.lines = {"old"};
  int32_t start = 1;
  ListPage(start);
  EXPECT_EQ(list_.clears, 1);
  EXPECT_EQ(list_.lines.size(), 3u);
  EXPECT_EQ(list_.visibleWhenAdded, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(list_.visible);
}

TEST_F(ListSamplesTest, ProgressPointsInListMode) {
  Open(Periodic2(), trendwriter::Samples2Bytes(std::vector<int16_t>(40000, 1)));
  auto& w = bar_.window;
  int32_t start = 1;
  ListPage(start);
  EXPECT_EQ(w.shows, 1);
  EXPECT_EQ(w.hides, 0);                  // the caller hides it after a listing
  ASSERT_EQ(w.updates.size(), 1u + 32u);  // Update(0), then 1,000 .. 32,000
  EXPECT_EQ(w.updates[0].percent, 0);
  EXPECT_EQ(w.updates[0].line0, "");
  EXPECT_EQ(w.updates[1].percent, 3);
  EXPECT_EQ(w.updates[1].line1, "Formatting Samples");
  EXPECT_EQ(w.updates.back().percent, 98);  // 31,999 of 32,767

  w.updates.clear();
  start = 32769;
  ListPage(start);
  EXPECT_EQ(w.shows, 1);                 // still visible: not shown again
  ASSERT_EQ(w.updates.size(), 1u + 8u);  // 33,000 .. 40,000
  EXPECT_EQ(w.updates[1].percent, 3);    // 231 of 7,231
  EXPECT_EQ(w.updates.back().percent, 100);
}

TEST_F(ListSamplesTest, ProgressPointsInExportMode) {
  Open(Periodic2(), trendwriter::Samples2Bytes(std::vector<int16_t>(10000, 1)));
  auto& w = bar_.window;
  std::vector<std::string> csv;
  Export(csv, true, 4, 2);
  // 25 at the start, then samples 1,000 .. 10,000 folded into file 2 of 4.
  EXPECT_EQ(w.Percents(), (std::vector<int32_t>{25, 27, 30, 32, 35, 37, 40, 42, 45, 47, 50}));
  EXPECT_EQ(w.updates[0].line0, "Exporting data file 2/4");
  EXPECT_EQ(w.updates[5].percent, 37);  // sample 5,000
  EXPECT_EQ(csv.size(), 10000u);
}

TEST_F(ListSamplesTest, CancelIsSeenOnlyAtProgressPoints) {
  Open(Periodic2(), trendwriter::Samples2Bytes(std::vector<int16_t>(10000, 1)));
  auto& w = bar_.window;
  // Cancel pressed during the update at sample 3,000 (update 0 opens the call).
  w.CancelAtUpdate(3);
  std::vector<std::string> csv;
  ListResult r = Export(csv);
  EXPECT_EQ(r.Value, 2);
  EXPECT_EQ(r.Ending, ListEnding::Cancelled);
  EXPECT_EQ(csv.size(), 2999u);
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(w.hides, 1);

  // List mode: the lines before the cancel stay, the list is shown again.
  w.updates.clear();
  w.CancelAtUpdate(2);
  int32_t start = 1;
  r = ListPage(start);
  EXPECT_EQ(r.Ending, ListEnding::Cancelled);
  EXPECT_EQ(list_.lines.size(), 1999u);
  EXPECT_TRUE(list_.visible);

  // A cancel pressed before the call is taken by its opening update, which
  // the engine does not examine; the call runs to its end.
  w.onEvents = nullptr;
  w.PressCancel();
  start = 1;
  r = ListPage(start);
  EXPECT_EQ(r.Ending, ListEnding::Completed);
  EXPECT_EQ(list_.lines.size(), 10000u);
}

TEST_F(ListSamplesTest, CancelledAndCompletedCallsBothReturnTwo) {
  Open(Periodic2(), trendwriter::Samples2Bytes({1, 2}));
  std::vector<std::string> csv;
  const ListResult done = Export(csv);
  EXPECT_EQ(done.Value, 2);
  EXPECT_EQ(done.Ending, ListEnding::Completed);

  Open(Periodic2(), trendwriter::Samples2Bytes(std::vector<int16_t>(1500, 1)));
  bar_.window.CancelAtUpdate(1);
  const ListResult cancelled = Export(csv);
  EXPECT_EQ(cancelled.Value, 2);
  EXPECT_EQ(cancelled.Ending, ListEnding::Cancelled);
  EXPECT_EQ(csv.size(), 999u);
}

TEST_F(ListSamplesTest, UnknownHistoryTypeStopsOnceAndOutputsNothing) {
  DataHeaderFields f = Periodic2();
  f.HistoryType = 2;
  Open(f, trendwriter::Samples2Bytes({1, 2, 3}));
  int32_t start = 1;
  const ListResult r = ListPage(start);
  EXPECT_EQ(r.Value, 0);
  EXPECT_EQ(r.Ending, ListEnding::Stopped);
  EXPECT_TRUE(list_.lines.empty());
  EXPECT_TRUE(list_.visible);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, "Unknown history type:2");
  EXPECT_EQ(messages_.shown[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(messages_.shown[0].icon, MsgIcon::None);

  std::vector<std::string> csv;
  EXPECT_EQ(Export(csv).Ending, ListEnding::Stopped);
  EXPECT_TRUE(csv.empty());

  // A page without samples shows no message.
  messages_.shown.clear();
  Open(f, "");
  start = 1;
  EXPECT_EQ(ListPage(start).Ending, ListEnding::Completed);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ListSamplesTest, EventLimitComesFromTheEventNumbers) {
  DataHeaderFields f;
  f.Version = 5;
  f.HistoryType = 4;
  f.StartEvNo = 7;
  f.EndEvNo = 9;
  f.EngFull = 32000;
  Open(f, trendwriter::Events12Bytes({{1, 0, 0}, {2, 0, 500}, {3, 1, 0}}));
  int32_t start = 1;
  ListPage(start);
  EXPECT_EQ(list_.lines,
            (std::vector<std::string>{
                "1. 11644473600000 [01/01/1970 00:00:00.000 GMT]\t1",
                "2. 11644473600500 [01/01/1970 00:00:00.500 GMT]\t2",
                "3. 11644473601000 [01/01/1970 00:00:01.000 GMT]\t3 <Uninitialized data>",
            }));

  struct Case {
    std::string startEv, endEv;
    int error;  // 0: lists
    std::size_t validLines;
  } cases[] = {
      {"00007", "00010", 0, 3},
      {" 7", "+9 ", 0, 2},
      {"-00012", "-00010", 0, 2},
      {"abc", "9", kErrInvalidCall, 0},
      {"7", "", kErrInvalidCall, 0},
      {"7", "0x10", kErrInvalidCall, 0},
      {"0", "3000000000", kErrOverflow, 0},
      {"-1e300", "1e300", kErrOverflow, 0},
      {"0", "1e999", kErrOverflow, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startEv + " .. " + c.endEv);
    data_->header()->StartEvNo = c.startEv;
    data_->header()->EndEvNo = c.endEv;
    start = 1;
    if (c.error == 0) {
      ListPage(start, true);
      EXPECT_EQ(list_.lines.size(), c.validLines);
    } else {
      try {
        ListPage(start, true);
        ADD_FAILURE() << "no error";
      } catch (const TrendError& e) {
        EXPECT_EQ(e.Number(), c.error);
      }
      EXPECT_TRUE(list_.visible);
    }
  }
}

TEST_F(ListSamplesTest, ArithmeticAndFileFailuresRaiseAndShowTheListAgain) {
  // A sample period in seconds (version 1) that is too long in milliseconds.
  DataHeaderFields f = Periodic2();
  f.Version = 1;
  f.StartTime = 0;
  f.SamplePeriodRaw = 3'000'000;
  Open(f, trendwriter::Samples2Bytes({1, 2}));
  int32_t start = 1;
  ExpectError(kErrOverflow, [&] { ListPage(start); });
  EXPECT_TRUE(list_.visible);

  // Times that run past 9999-12-31: the lines before stay, in the list and in
  // the CSV file.
  f = Periodic2(1000);
  f.Version = 6;
  f.StartTime = kTicksCalendarEnd - 15'000'000;  // 23:59:58.500
  Open(f, trendwriter::Samples8Bytes({1, 2, 3, 4}));
  start = 1;
  ExpectError(kErrOverflow, [&] { ListPage(start); });
  EXPECT_TRUE(list_.visible);
  EXPECT_EQ(list_.lines, (std::vector<std::string>{"1. 12/31/9999 23:59:58.500 GMT\t1",
                                                   "2. 12/31/9999 23:59:59.500 GMT\t2"}));
  {
    TextFile csv(dir_.PathOf("fail.csv"));
    start = 1;
    EXPECT_THROW(ExportDataFileCsv(data_, *file_, csv, 1, 1, true, bar_.window, messages_),
                 TrendError);
    csv.Close();
  }
  EXPECT_EQ(SplitCrLf(trendwriter::ReadFileBytes(dir_.PathOf("fail.csv"))).size(), 2u);

  // A read that fails.
  Open(Periodic2(), trendwriter::Samples2Bytes({1, 2, 3}));
  FileFaults::failReadAtOffset = 272;
  start = 1;
  ExpectError(kErrDeviceIO, [&] { ListPage(start); });
  EXPECT_TRUE(list_.visible);
}

}  // namespace

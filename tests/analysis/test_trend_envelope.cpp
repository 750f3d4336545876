#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ChartSeriesData.h"
#include "EnvelopeReference.h"
#include "FileFaults.h"
#include "MessageRecorder.h"
#include "ProgressWindow.h"
#include "TestSupport.h"
#include "ThreadTools.h"
#include "TrendEnvelope.h"
#include "TrendWriter.h"

using testsupport::PlainBuckets;
using testsupport::PlainSample;
using testsupport::PlainSamples;
using trendwriter::DataHeaderFields;

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicks2005 = 127'490'112'000'000'000;  // 2005-01-01 00:00 GMT
constexpr int64_t kSeconds2005 = 1'104'537'600;

// A varied value for sample i: a slow wave with NA and GATED samples strewn in.
int32_t Wave(int64_t i) {
  if (i % 97 == 13) return -32001;
  if (i % 89 == 7) return -32002;
  return static_cast<int32_t>(std::lround(8000 * std::sin(static_cast<double>(i) / 300.0))) +
         static_cast<int32_t>(i % 17);
}

// The same with NaN (not the NA or GATED pattern) and infinite values strewn in.
double WideWave(int64_t i) {
  if (i % 97 == 13) return trendwriter::DoubleFromBits(trendwriter::kNaBits);
  if (i % 89 == 7) return trendwriter::DoubleFromBits(trendwriter::kGatedBits);
  if (i % 101 == 5) return std::numeric_limits<double>::quiet_NaN();
  if (i % 103 == 9) return std::numeric_limits<double>::infinity();
  if (i % 107 == 11) return -std::numeric_limits<double>::infinity();
  return Wave(i) / 7.0;
}

// Event times out of order, with runs of equal times: each block of 50 samples
// runs backwards, and pairs share a time.
int64_t EventTicks(int64_t i) {
  const int64_t block = i / 50, within = 49 - i % 50;
  return kTicks2005 + (block * 50 + within / 2 * 2) * kTicksPerSecond / 3;
}

struct TrendCase {
  const char* name;
  int16_t version;
  int16_t historyType;
  int64_t count;
  int64_t initialized;  // FilePointer, or the event limit
  float engZero = 0, engFull = 100;
  bool runs = false;  // events in long runs of one time each, across leaves
  int32_t periodRaw = 1500;
};

std::string WriteCase(const trendwriter::TempDir& dir, const TrendCase& c, int64_t offset = 0) {
  const auto eventTicks = [&c](int64_t i) {
    return c.runs ? kTicks2005 + i / 300 * kTicksPerSecond : EventTicks(i);
  };
  DataHeaderFields f;
  f.Version = c.version;
  f.HistoryType = c.historyType;
  f.EngZero = c.engZero;
  f.EngFull = c.engFull;
  f.sEngUnits = "bar";
  f.SamplePeriodRaw = c.periodRaw;
  const bool wide = c.version == 4 || c.version == 6;
  f.StartTime = wide ? kTicks2005 + offset * kTicksPerSecond : kSeconds2005 + offset;
  f.FilePointer = static_cast<int32_t>(c.initialized);
  f.StartEvNo = 1000;
  f.EndEvNo = 1000 + c.initialized;
  std::string bytes = trendwriter::DataHeaderBytes(f);
  if (c.historyType == 4 && wide) {
    std::vector<EventSample16> records;
    for (int64_t i = 0; i < c.count; ++i) {
      records.push_back({WideWave(i), eventTicks(i) + offset * kTicksPerSecond});
    }
    bytes += trendwriter::Events16Bytes(records);
  } else if (c.historyType == 4) {
    std::vector<EventSample12> records;
    for (int64_t i = 0; i < c.count; ++i) {
      const int64_t ticks = eventTicks(i) + offset * kTicksPerSecond - 116'444'736'000'000'000;
      const int32_t wave = Wave(i);  // the NA and GATED marks kept as they are
      records.push_back({wave <= -32001 ? wave : wave * 3,
                         static_cast<int32_t>(ticks / kTicksPerSecond),
                         static_cast<int32_t>(ticks % kTicksPerSecond / 10'000)});
    }
    bytes += trendwriter::Events12Bytes(records);
  } else if (wide) {
    std::vector<double> values;
    for (int64_t i = 0; i < c.count; ++i) values.push_back(WideWave(i));
    bytes += trendwriter::Samples8Bytes(values);
  } else {
    std::vector<int16_t> values;
    for (int64_t i = 0; i < c.count; ++i) values.push_back(static_cast<int16_t>(Wave(i)));
    bytes += trendwriter::Samples2Bytes(values);
  }
  return dir.Write(std::string(c.name) + ".007", bytes);
}

// Everything but the sum compares exactly; the sum is taken in another order.
void ExpectSameStats(const BucketStats& got, const BucketStats& want, const std::string& what) {
  EXPECT_EQ(got.Samples, want.Samples) << what;
  EXPECT_EQ(got.Valid, want.Valid) << what;
  EXPECT_EQ(got.NA, want.NA) << what;
  EXPECT_EQ(got.Gated, want.Gated) << what;
  EXPECT_EQ(got.NonFinite, want.NonFinite) << what;
  if (want.Valid == 0) return;
  EXPECT_EQ(got.Min, want.Min) << what;
  EXPECT_EQ(got.Max, want.Max) << what;
  EXPECT_NEAR(got.Sum, want.Sum, 1e-9 * (1 + std::fabs(want.Sum))) << what;
  EXPECT_EQ(got.FirstTicks, want.FirstTicks) << what;
  EXPECT_EQ(got.FirstValue, want.FirstValue) << what;
  EXPECT_EQ(got.LastTicks, want.LastTicks) << what;
  EXPECT_EQ(got.LastValue, want.LastValue) << what;
}

void ExpectSameBuckets(const TrendEnvelope& trend, const std::vector<PlainSample>& plain,
                       int64_t t0, int64_t t1, int64_t n, const std::string& what) {
  const std::vector<BucketStats> got = trend.Buckets(t0, t1, n);
  const std::vector<BucketStats> want = PlainBuckets(plain, t0, t1, n);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string bucket = what + " n=" + std::to_string(n) + " bucket " + std::to_string(i);
    ExpectSameStats(got[i], want[i], bucket);
    // These sums are taken in file order: the least and greatest to the
    // sign of a zero (which `stats` prints).
    if (want[i].Valid == 0) continue;
    EXPECT_EQ(std::signbit(got[i].Min), std::signbit(want[i].Min)) << bucket;
    EXPECT_EQ(std::signbit(got[i].Max), std::signbit(want[i].Max)) << bucket;
  }
}

std::unique_ptr<TrendEnvelope> OpenQuietly(const std::string& path) {
  ProgressWindowBase progress;
  QuietMessages quiet;
  return TrendEnvelope::Open(LoadTrendFile(path, quiet), progress, quiet);
}

const TrendCase kCases[] = {
    // 40,000 2-byte samples: 79 leaves of 512 and three levels above them.
    {"periodic2_scaled", 5, 0, 40'000, 39'000},
    // Long enough for the 2-byte value table, and ending in uninitialized samples.
    {"periodic2_long", 1, 0, 300'001, 299'000, -50, 150},
    {"periodic2_raw", 2, 0, 5'000, 5'000, 0, 32000},
    {"periodic2_falling_scale", 0, 0, 3'000, 2'500, 100, -100},
    // No span, from -0: the stored values below 0 give -0, the others +0.
    {"periodic2_no_span_from_negative_zero", 5, 0, 5'000, 5'000, -0.0F, 0.0F},
    {"periodic8", 6, 0, 9'999, 9'000},
    // Times that fall from sample to sample, and times that all agree.
    {"periodic8_falling", 6, 0, 3'000, 2'900, 0, 100, false, -1000},
    {"periodic2_one_time", 5, 0, 3'000, 2'900, 0, 100, false, 0},
    {"periodic8_v4", 4, 0, 1'000, 1'200},
    {"event12", 5, 4, 7'001, 6'800},
    {"event16", 6, 4, 3'333, 3'000},
    {"event12_equal_times", 3, 4, 2'000, 2'000, 0, 100, true},
    {"event16_equal_times", 4, 4, 2'000, 1'999, 0, 100, true},
    // Threads take the records in pieces of up to 256 KiB, whole groups of 64
    // leaves (the levels above a piece's leaves are made with them): files of
    // a few pieces, the last cut short, and the limit inside the last leaves.
    {"event16_pieces", 6, 4, 2 * 16'384 + 65, 2 * 16'384 + 3},
    {"periodic8_pieces", 6, 0, 32'768 + 5 * 128 + 1, 32'768 + 2 * 128 + 7},
    {"event12_pieces", 5, 4, 2 * 16'384 + 3 * 128 + 2, 2 * 16'384 + 128},
    // A scale that makes values infinite or NaN: they are counted apart.
    {"periodic2_infinite_scale", 5, 0, 3'000, 2'900, 0, std::numeric_limits<float>::infinity()},
    {"one_sample", 5, 0, 1, 1},
    {"one_uninitialized", 6, 4, 1, 0},
    {"empty", 5, 0, 0, 0},
};

TEST(TrendEnvelope, AgreesWithAPlainReadingOnEveryKindOfFile) {
  trendwriter::TempDir dir;
  for (const TrendCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteCase(dir, c);
    const std::vector<PlainSample> plain = PlainSamples(path);
    const std::unique_ptr<TrendEnvelope> trend = OpenQuietly(path);
    ASSERT_TRUE(trend);
    ASSERT_EQ(trend->SampleCount(), c.count);

    BucketStats all;
    int64_t uninitialized = 0, t0 = INT64_MAX, t1 = INT64_MIN;
    for (const PlainSample& s : plain) {
      if (s.status == SampleStatus::Uninitialized) {
        ++uninitialized;
        continue;
      }
      t0 = std::min(t0, s.ticks);
      t1 = std::max(t1, s.ticks);
    }
    EXPECT_EQ(trend->Uninitialized(), uninitialized);
    if (t0 > t1) {
      EXPECT_EQ(trend->Totals().Samples, 0);
      continue;
    }
    EXPECT_EQ(trend->FirstTicks(), t0);
    EXPECT_EQ(trend->LastTicks(), t1);
    ExpectSameStats(trend->Totals(), PlainBuckets(plain, t0, t1, 1)[0], "totals");
    for (const int64_t n : {1, 7, 1600}) ExpectSameBuckets(*trend, plain, t0, t1, n, "whole");
    // A zoomed view that starts and ends inside leaves.
    const int64_t span = t1 - t0;
    if (span > 2) ExpectSameBuckets(*trend, plain, t0 + span / 3 + 1, t0 + span / 2, 50, "zoomed");
    // A view left of every sample.
    ExpectSameBuckets(*trend, plain, t0 - 1000, t0 - 1, 3, "before");
  }
}

// The columns taken with their sums scaled once agree with the plain reading
// on every field (the sum within rounding), for every kind of file: the
// 2-byte ones take the faster way, across leaves and at the view's ends, with
// rising, falling and equal times and a falling scale; a scale that makes
// values infinite keeps counting them apart.
TEST(TrendEnvelope, ColumnsWithScaledSumsAgreeWithAPlainReading) {
  trendwriter::TempDir dir;
  std::vector<TrendCase> cases(std::begin(kCases), std::end(kCases));
  cases.push_back({"periodic2_falling", 5, 0, 3'000, 2'900, 0, 100, false, -1000});
  for (const TrendCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteCase(dir, c);
    const std::vector<PlainSample> plain = PlainSamples(path);
    const std::unique_ptr<TrendEnvelope> trend = OpenQuietly(path);
    ASSERT_TRUE(trend);
    if (trend->Totals().Samples == 0) continue;
    const int64_t t0 = trend->FirstTicks(), t1 = trend->LastTicks(), span = t1 - t0;
    const struct {
      int64_t from, to, n;
    } views[] = {{t0, t1, 1}, {t0, t1, 7}, {t0, t1, 1600}, {t0 + span / 3 + 1, t0 + span / 2, 50}};
    for (const auto& v : views) {
      if (v.from > v.to) continue;
      std::vector<BucketStats> got(static_cast<std::size_t>(v.n));
      trend->Files()[0]->AddBuckets(BucketIndex(v.from, v.to, v.n), got,
                                    DataFileEnvelope::Sums::Scaled);
      const std::vector<BucketStats> want = PlainBuckets(plain, v.from, v.to, v.n);
      for (std::size_t i = 0; i < got.size(); ++i) {
        ExpectSameStats(got[i], want[i],
                        "n=" + std::to_string(v.n) + " bucket " + std::to_string(i));
      }
    }
  }
}

// Bit for bit, every field: the parts of a bucketing must give what the whole
// gives, the sum included.
void ExpectSameBits(const BucketStats& got, const BucketStats& want, const std::string& what) {
  const auto bits = [](const BucketStats& b) {
    return std::vector<uint64_t>{
        static_cast<uint64_t>(b.Samples),    static_cast<uint64_t>(b.Valid),
        static_cast<uint64_t>(b.NA),         static_cast<uint64_t>(b.Gated),
        static_cast<uint64_t>(b.NonFinite),  std::bit_cast<uint64_t>(b.Min),
        std::bit_cast<uint64_t>(b.Max),      std::bit_cast<uint64_t>(b.Sum),
        static_cast<uint64_t>(b.FirstTicks), std::bit_cast<uint64_t>(b.FirstValue),
        static_cast<uint64_t>(b.LastTicks),  std::bit_cast<uint64_t>(b.LastValue)};
  };
  EXPECT_EQ(bits(got), bits(want)) << what;
}

void ExpectSameDrawing(const SeriesDrawing& got, const SeriesDrawing& want) {
  ASSERT_EQ(got.buckets.size(), want.buckets.size());
  for (std::size_t b = 0; b < want.buckets.size(); ++b)
    ExpectSameBits(got.buckets[b], want.buckets[b], "bucket " + std::to_string(b));
  EXPECT_EQ(got.sampled, want.sampled);
  ASSERT_EQ(got.samples.size(), want.samples.size());
  for (std::size_t k = 0; k < want.samples.size(); ++k) {
    EXPECT_EQ(got.samples[k].SampleNo, want.samples[k].SampleNo);
    EXPECT_EQ(got.samples[k].File, want.samples[k].File);
  }
  EXPECT_EQ(got.before, want.before);
  EXPECT_EQ(got.after, want.after);
}

// Many series read at once, each series' columns in parts shared out over the
// threads, give each series' drawing as one reading of it gives it: for every
// kind of file, alone (many parts each) and all together, over views that
// cut leaves, with more columns than samples, and few enough samples to be
// drawn one by one.
TEST(TrendEnvelope, SeriesReadInPartsOnThreadsGiveTheDrawingsOfOneReading) {
  trendwriter::TempDir dir;
  std::vector<std::unique_ptr<TrendEnvelope>> trends;
  std::vector<SeriesSource> all;
  for (const TrendCase& c : kCases) {
    trends.push_back(OpenQuietly(WriteCase(dir, c)));
    ASSERT_TRUE(trends.back());
    all.push_back({trends.back()->Files()[0].get(), static_cast<int32_t>(all.size())});
  }
  const int64_t t0 = kTicks2005, t1 = kTicks2005 + 500'000 * kTicksPerSecond;
  const struct {
    TimeView view;
    int64_t columns;
  } views[] = {{{t0, t1}, 1'600},
               {{t0 + 1'234 * kTicksPerSecond + 7, t0 + 9'876 * kTicksPerSecond}, 1'000},
               {{t0, t0 + 500 * kTicksPerSecond}, 1'920},
               {{t0 + 100 * kTicksPerSecond, t0 + 100 * kTicksPerSecond + 99}, 300}};
  std::vector<std::vector<SeriesSource>> lists{all};
  for (const SeriesSource& s : all) lists.push_back({s});
  for (const auto& v : views) {
    for (const std::vector<SeriesSource>& list : lists) {
      for (const int threads : {1, 2, 3, 8}) {
        const std::string what = "view from " + std::to_string(v.view.T0) + ", " +
                                 std::to_string(list.size()) + " series, " +
                                 std::to_string(threads) + " threads";
        std::vector<SeriesDrawing> got(list.size());
        std::vector<int> calls(list.size());
        ThreadTeam team(threads);
        ReadSeriesDrawings(list, v.view, v.columns, static_cast<int>(v.columns), team,
                           [&](std::size_t i, SeriesDrawing& d) {
                             got[i] = std::move(d);
                             ++calls[i];
                           });
        for (std::size_t i = 0; i < list.size(); ++i) {
          SCOPED_TRACE(what + ", series " + std::to_string(list[i].fileNo));
          ASSERT_EQ(calls[i], 1);
          ExpectSameDrawing(
              got[i], ReadSeriesDrawing(list[i], v.view, v.columns, static_cast<int>(v.columns)));
        }
      }
    }
  }
}

// Buckets answered in parts on several threads give, bit for bit, what one
// walk over the whole range gives: every kind of file, over the whole range
// (enough buckets for many parts, and a count that does not split evenly) and
// over a view that starts and ends inside leaves.
TEST(TrendEnvelope, BucketsAnsweredOnThreadsGiveWhatOneWalkGives) {
  trendwriter::TempDir dir;
  for (const TrendCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TrendEnvelope> trend = OpenQuietly(WriteCase(dir, c));
    ASSERT_TRUE(trend);
    if (trend->Totals().Samples == 0) continue;
    const int64_t t0 = trend->FirstTicks(), t1 = trend->LastTicks(), span = t1 - t0;
    const struct {
      int64_t from, to, n;
    } views[] = {{t0, t1, 1600}, {t0, t1, 64 * 5 + 3}, {t0 + span / 3 + 1, t0 + span / 2, 700}};
    for (const auto& v : views) {
      if (v.from > v.to) continue;
      const std::vector<BucketStats> want = trend->Buckets(v.from, v.to, v.n, 1);
      for (const int32_t threads : {2, 3, 8}) {
        const std::vector<BucketStats> got = trend->Buckets(v.from, v.to, v.n, threads);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t b = 0; b < want.size(); ++b) {
          ExpectSameBits(got[b], want[b],
                         "n=" + std::to_string(v.n) + ", " + std::to_string(threads) +
                             " threads, bucket " + std::to_string(b));
        }
      }
    }
  }
}

// Of two data files changed after the summary was built, the earlier one is
// named, on one thread or several: the later file's part of the range may be
// answered first, but one walk over the files in order meets the earlier.
TEST(TrendEnvelope, BucketsOnThreadsNameTheEarliestChangedFile) {
  trendwriter::TempDir dir;
  trendwriter::MasterFields master;
  master.nFiles = 3;
  dir.Write("TREND.HST", trendwriter::HistoryFileBytes(master, {{}, {}, {}}));
  const TrendCase one{"TREND", 5, 0, 20'000, 20'000};
  for (int i = 0; i < 3; ++i) {
    const std::string written = WriteCase(dir, one, i * 36'000);
    std::rename(written.c_str(), dir.PathOf("TREND.00" + std::to_string(i)).c_str());
  }
  const auto trend = OpenQuietly(dir.PathOf("TREND.HST"));
  ASSERT_TRUE(trend);
  for (const int i : {1, 2}) {
    const std::string path = dir.PathOf("TREND.00" + std::to_string(i));
    ASSERT_TRUE(trendwriter::WriteFileBytes(path, trendwriter::ReadFileBytes(path) + "xx"));
  }
  for (const int32_t threads : {1, 3}) {
    try {
      trend->Buckets(trend->FirstTicks(), trend->LastTicks(), 64 * 6, threads);
      ADD_FAILURE() << "no error raised on " << threads << " threads";
    } catch (const TrendError& e) {
      EXPECT_EQ(e.Number(), 57);
      EXPECT_EQ(e.File(), dir.PathOf("TREND.001")) << threads << " threads";
    }
  }
}

// Frames drawn with what the frame before kept: every series' drawing is
// what one reading of it gives, whether it was kept for the frame's view,
// columns and width or read; one kept is not read again, but its file is
// checked as a read checks it; and what was read of an envelope is never
// given to another made in its place.
TEST(TrendEnvelope, KeptReadingsGiveWhatAReadingGivesAndFollowTheFile) {
  trendwriter::TempDir dir;
  const TrendCase cases[] = {kCases[0], kCases[4], kCases[8]};
  std::vector<std::unique_ptr<TrendEnvelope>> trends;
  for (const TrendCase& c : cases) trends.push_back(OpenQuietly(WriteCase(dir, c)));
  const int64_t t0 = kTicks2005;
  const TimeView views[] = {{t0, t0 + 500'000 * kTicksPerSecond},
                            {t0 + 1'234 * kTicksPerSecond + 7, t0 + 9'876 * kTicksPerSecond},
                            {t0 + 100 * kTicksPerSecond, t0 + 500 * kTicksPerSecond}};
  static int reads = 0;
  FileFaults::beforeRead = [](const std::string&, int64_t) { ++reads; };
  SeriesReadings readings;
  ThreadTeam team(3);
  const auto frame = [&](const std::vector<std::size_t>& which, TimeView view, int64_t columns,
                         int width) {
    std::vector<SeriesSource> list;
    for (const std::size_t i : which)
      list.push_back({trends[i]->Files()[0].get(), static_cast<int32_t>(i)});
    std::vector<SeriesDrawing> got(list.size());
    reads = 0;
    ReadSeriesDrawings(list, view, columns, width, team, readings,
                       [&](std::size_t i, const SeriesDrawing& d) { got[i] = d; });
    const int read = reads;
    for (std::size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE("series " + std::to_string(which[i]));
      ExpectSameDrawing(got[i], ReadSeriesDrawing(list[i], view, columns, width));
    }
    return read;
  };
  const struct {
    std::vector<std::size_t> series;
    int view;
    int64_t columns;
    int width;
    bool read;  // whether any series is read again
  } frames[] = {
      {{0, 1, 2}, 0, 1'600, 1'600, true},  {{0, 1, 2}, 0, 1'600, 1'600, false},
      {{2, 0}, 0, 1'600, 1'600, false},    {{0, 1, 2}, 0, 1'600, 1'600, true},
      {{0, 1, 2}, 1, 1'600, 1'600, true},  {{0, 1, 2}, 1, 1'000, 1'000, true},
      {{1, 0, 2}, 1, 1'000, 1'000, false}, {{0, 1, 2}, 2, 300, 300, true},
      {{0, 1, 2}, 2, 300, 100, true},      {{0, 1, 2}, 2, 300, 100, false},
  };
  for (std::size_t f = 0; f < std::size(frames); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const auto& fr = frames[f];
    const int n = frame(fr.series, views[fr.view], fr.columns, fr.width);
    EXPECT_EQ(n > 0, fr.read) << n << " reads";
  }
  FileFaults::Reset();

  // Another envelope made of a changed file, likely where the first was
  // made: its own drawing, not the one kept of the first.
  frame({0, 1, 2}, views[0], 1'600, 1'600);
  const auto rewrite = [&](std::size_t i) {
    TrendCase longer = cases[i];
    longer.count += 1;
    return WriteCase(dir, longer, 3);
  };
  trends[1].reset();
  trends[1] = OpenQuietly(rewrite(1));
  frame({0, 1, 2}, views[0], 1'600, 1'600);
  // Files changed or gone under kept drawings: what a read raises.
  const auto raised = [&](const std::vector<std::size_t>& which) {
    std::vector<SeriesSource> list;
    for (const std::size_t i : which)
      list.push_back({trends[i]->Files()[0].get(), static_cast<int32_t>(i)});
    try {
      ReadSeriesDrawings(list, views[0], 1'600, 1'600, team, readings,
                         [](std::size_t, const SeriesDrawing&) {});
    } catch (const TrendError& e) {
      return e.Number();
    }
    return 0;
  };
  rewrite(0);
  EXPECT_EQ(raised({0, 1, 2}), 57);
  frame({1, 2}, views[0], 1'600, 1'600);
  std::filesystem::remove(trends[2]->Files()[0]->Path());
  EXPECT_EQ(raised({1, 2}), 53);
}

TEST(TrendEnvelope, SamplesOfARangeComeInTimeOrder) {
  trendwriter::TempDir dir;
  for (const TrendCase& c : {kCases[0], kCases[5], kCases[6]}) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteCase(dir, c);
    std::vector<PlainSample> want;
    const std::vector<PlainSample> plain = PlainSamples(path);
    const int64_t t0 = kTicks2005 + 100 * kTicksPerSecond, t1 = kTicks2005 + 400 * kTicksPerSecond;
    for (const PlainSample& s : plain) {
      if (s.status != SampleStatus::Uninitialized && s.ticks >= t0 && s.ticks <= t1) {
        want.push_back(s);
      }
    }
    std::stable_sort(want.begin(), want.end(),
                     [](const PlainSample& a, const PlainSample& b) { return a.ticks < b.ticks; });
    const auto trend = OpenQuietly(path);
    bool complete = false;
    const std::vector<EnvelopeSample> got = trend->Samples(t0, t1, want.size(), complete);
    ASSERT_TRUE(complete);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Ticks, want[i].ticks);
      EXPECT_EQ(got[i].Status, want[i].status);
      if (want[i].status == SampleStatus::Ok) {  // NaN too: the stored bits come back
        EXPECT_EQ(std::bit_cast<uint64_t>(got[i].Value), std::bit_cast<uint64_t>(want[i].value));
      }
      EXPECT_EQ(trend->Files()[0]->Sample(got[i].SampleNo, 0).Ticks, got[i].Ticks);
    }
    if (!want.empty()) {
      trend->Samples(t0, t1, want.size() - 1, complete);
      EXPECT_FALSE(complete) << "one more sample than the limit";
    }
  }
}

TEST(TrendEnvelope, AHistoryFileJoinsItsDataFilesAndPassesOverAMissingOne) {
  trendwriter::TempDir dir;
  trendwriter::MasterFields master;
  master.nFiles = 3;
  dir.Write("TREND.HST", trendwriter::HistoryFileBytes(master, {{}, {}, {}}));
  // Files 0 and 2 follow one another in time; file 1 is missing.
  const TrendCase first{"TREND", 5, 0, 2'000, 1'900};
  const std::string file0 = WriteCase(dir, first);
  std::rename(file0.c_str(), dir.PathOf("TREND.000").c_str());
  const std::string file2 = WriteCase(dir, first, 3'600);
  std::rename(file2.c_str(), dir.PathOf("TREND.002").c_str());

  std::vector<PlainSample> plain = PlainSamples(dir.PathOf("TREND.000"));
  for (const PlainSample& s : PlainSamples(dir.PathOf("TREND.002"))) plain.push_back(s);
  const auto trend = OpenQuietly(dir.PathOf("TREND.HST"));
  ASSERT_TRUE(trend);
  ASSERT_EQ(trend->Files().size(), 2U);
  EXPECT_EQ(trend->FileIndexes(), (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(trend->IsHistory());
  EXPECT_EQ(trend->Uninitialized(), 200);
  const int64_t t0 = trend->FirstTicks(), t1 = trend->LastTicks();
  EXPECT_EQ(t1 - t0, (3'600 + 1'899 * 1.5) * kTicksPerSecond);
  for (const int64_t n : {1, 13, 1600}) ExpectSameBuckets(*trend, plain, t0, t1, n, "history");
}

// A progress window whose Cancel is pressed at its n-th update.
class CancellingProgress : public ProgressWindowBase {
 public:
  explicit CancellingProgress(int at) : at_(at) {}
  int updates = 0;

 protected:
  void DrawPercent(int32_t) override {
    if (++updates == at_) PressCancel();
  }

 private:
  int at_;
};

TEST(TrendEnvelope, CancelStopsTheBuildAndHidesTheWindowItShowed) {
  trendwriter::TempDir dir;
  // 3 MiB of 2-byte samples: more than one chunk of reading.
  const std::string path = WriteCase(dir, {"big", 5, 0, 3 << 20, 3 << 20});
  CancellingProgress cancelling(1);
  QuietMessages quiet;
  EXPECT_EQ(TrendEnvelope::Open(LoadTrendFile(path, quiet), cancelling, quiet,
                                std::chrono::milliseconds{0}),
            nullptr);
  EXPECT_EQ(cancelling.updates, 1);
  EXPECT_FALSE(cancelling.Visible());

  CancellingProgress never(0);
  const auto trend =
      TrendEnvelope::Open(LoadTrendFile(path, quiet), never, quiet, std::chrono::milliseconds{0});
  ASSERT_TRUE(trend);
  EXPECT_GE(never.updates, 2);
  EXPECT_FALSE(never.Visible());
  // The summary is at most an eighth of the file.
  EXPECT_LE(trend->SummaryBytes() * 8, static_cast<std::size_t>(2 * (3 << 20)));
}

TEST(TrendEnvelope, AFileWhoseSamplesCannotBeListedRaises) {
  trendwriter::TempDir dir;
  const TrendCase unknownType{"type2", 5, 2, 10, 10};
  EXPECT_NE(testsupport::ErrorNumberOf([&] { OpenQuietly(WriteCase(dir, unknownType)); }), 0);
  testsupport::ExpectError(53, [&] { OpenQuietly(dir.PathOf("missing.000")); });
}

}  // namespace

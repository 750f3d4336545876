#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "LeafReduction.h"
#include "MessageSink.h"
#include "SampleDecoder.h"
#include "TrendWriter.h"
#include "clsDataHeader.h"

using trendwriter::DataHeaderFields;
using trendwriter::DoubleFromBits;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int64_t kTicks2005 = 127'490'112'000'000'000;

// A leaf of samples taken one by one, as a reader of the decoded samples
// would take them.
StoredLeafStats OneByOne(const int64_t* ticks, const double* value, const SampleStatus* status,
                         int64_t n, bool event) {
  StoredLeafStats s;
  for (int64_t j = 0; j < n; ++j) {
    const double v = value[j];
    if (event) {
      s.tMin = std::min(s.tMin, ticks[j]);
      s.tMax = std::max(s.tMax, ticks[j]);
    }
    if (status[j] == SampleStatus::NA) ++s.na;
    if (status[j] == SampleStatus::Gated) ++s.gated;
    if (status[j] != SampleStatus::Ok) continue;
    if (!std::isfinite(v)) {
      ++s.nonFinite;
      continue;
    }
    ++s.valid;
    if (v < s.least) s.least = v;
    if (v > s.greatest) s.greatest = v;
    s.sum += v;
    if (event) {
      if (ticks[j] < s.firstTicks) {
        s.firstTicks = ticks[j];
        s.firstValue = v;
      }
      if (ticks[j] >= s.lastTicks) {
        s.lastTicks = ticks[j];
        s.lastValue = v;
      }
    } else {
      if (s.firstAt < 0) {
        s.firstAt = j;
        s.firstValue = v;
      }
      s.lastAt = j;
      s.lastValue = v;
    }
  }
  return s;
}

// Bit for bit: a -0 for a 0 or another rounding of the sum is a fault.
void ExpectSameBits(double got, double want, const char* what) {
  EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
      << what << ": " << got << " against " << want;
}

struct LeafCase {
  const char* name;
  int16_t version;
  int16_t historyType;
  int64_t count;  // records per leaf
  int64_t leaves;
  float engZero = 0, engFull = 100;
  int32_t eventRawStep = 65'000;  // 12-byte events: the stored value per unit of the wave
};

// The records of a case: values with the NA and GATED marks, NaN, both
// infinities and both zeros among them (for the integer kinds their marks and
// the extremes), a leaf of marks only (the second), and event times out of
// order with runs of equal times.
std::string Records(const LeafCase& c) {
  const int64_t n = c.count * c.leaves;
  const bool wide = c.version == 4 || c.version == 6;
  const auto marksOnly = [&c](int64_t i) { return c.leaves > 1 && i / c.count == 1; };
  const auto ticks = [](int64_t i) { return kTicks2005 + (i * 37 % 17) * 10'000'000; };
  if (wide) {
    std::vector<double> values;
    for (int64_t i = 0; i < n; ++i) {
      const double special[] = {DoubleFromBits(trendwriter::kNaBits),
                                DoubleFromBits(trendwriter::kGatedBits),
                                std::numeric_limits<double>::quiet_NaN(),
                                kInf,
                                -kInf,
                                -0.0,
                                0.0};
      const int64_t pick = (i * 5 + i / 3) % 19;
      values.push_back(marksOnly(i) ? special[i % 2]
                       : pick < 7   ? special[pick]
                                    : std::sin(static_cast<double>(i)) * 1e3 + 1.0 / 3);
    }
    if (c.historyType == 0) return trendwriter::Samples8Bytes(values);
    std::vector<EventSample16> records;
    for (int64_t i = 0; i < n; ++i) records.push_back({values[i], ticks(i)});
    return trendwriter::Events16Bytes(records);
  }
  std::vector<int32_t> raws;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t special[] = {-32001, -32002, 32767, -32768, 0, -32000, 32000};
    const int64_t pick = (i * 5 + i / 3) % 19;
    raws.push_back(marksOnly(i) ? special[i % 2]
                   : pick < 7   ? special[pick]
                                : static_cast<int32_t>(std::lround(std::sin(i) * 30000)));
  }
  if (c.historyType == 0) {
    return trendwriter::Samples2Bytes(std::vector<int16_t>(raws.begin(), raws.end()));
  }
  std::vector<EventSample12> records;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t t = ticks(i) / 10'000 - 11'644'473'600'000;  // milliseconds since 1970
    records.push_back({raws[i] * (raws[i] <= -32001 ? 1 : c.eventRawStep),
                       static_cast<int32_t>(t / 1000), static_cast<int32_t>(t % 1000)});
  }
  return trendwriter::Events12Bytes(records);
}

const LeafCase kLeafCases[] = {
    {"periodic8: one group of four leaves", 6, 0, 128, 4},
    {"periodic8: two groups and three leaves", 6, 0, 128, 11},
    {"periodic8: a short leaf", 6, 0, 5, 1},
    // Four records of each leaf are read at a time: leaves not a whole number of them.
    {"periodic8: a group of leaves of six records", 6, 0, 6, 4},
    {"event16: a group and one leaf", 6, 4, 64, 5},
    {"event16: a group of two and one leaf", 6, 4, 64, 3},
    {"event16: leaves of one record", 4, 4, 1, 6},
    {"event16: a group of leaves of three records", 6, 4, 3, 4},
    // Eight leaves side by side where AVX-512 runs, four records of each at
    // a time: a group and leaves left over, leaves not a whole number of them.
    {"event16: a group of eight and three leaves", 6, 4, 64, 11},
    {"event16: a group of eight leaves of six records", 6, 4, 6, 8},
    {"event12: scaled", 5, 4, 128, 6, -5, 10},
    {"event12: raw", 3, 4, 7, 4, 0, 32000},
    {"event12: two groups of eight and one leaf", 5, 4, 9, 17, -5, 10},
    // A scale whose products of a raw value round: each step rounded on its
    // own, as the decoder rounds it (no fused multiply-add).
    {"event12: an uneven scale", 5, 4, 64, 17, 100, -100, 7},
    {"periodic2: an infinite scale", 5, 0, 512, 5, 0, std::numeric_limits<float>::infinity()},
    {"periodic2: a scale of NaN", 1, 0, 33, 4, std::numeric_limits<float>::quiet_NaN(), 1},
};

// Stored 16-bit values reduced many at a time give what taking them one by
// one gives, on the code this processor runs and on the baseline's: counts
// that are no whole number of vector lanes (0 to 32, around 512), runs of
// marks only, the extremes among the values, and more than one block of
// values (past the 16-bit lane counts and 32-bit lane sums of one block).
TEST(LeafReduction, TwoByteValuesGiveTheNumbersOfTakingThemOneByOne) {
  const struct {
    const char* name;
    int64_t count;
    int16_t (*value)(int64_t);
  } cases[] = {
      {"nothing", 0, [](int64_t) -> int16_t { return 5; }},
      {"one mark", 1, [](int64_t) -> int16_t { return -32001; }},
      {"one value", 1, [](int64_t) -> int16_t { return -32768; }},
      {"marks only", 100, [](int64_t i) -> int16_t { return i % 3 ? -32002 : -32001; }},
      {"a value after 31 marks", 32, [](int64_t i) -> int16_t { return i < 31 ? -32001 : 7; }},
      {"a value before marks", 33, [](int64_t i) -> int16_t { return i == 0 ? -9 : -32002; }},
      {"extremes and marks", 511,
       [](int64_t i) -> int16_t {
         const int16_t pick[] = {32767, -32768, -32001, -32002, 0, -32000, 32000};
         return (i * 5 + i / 3) % 11 < 7 ? pick[(i * 5 + i / 3) % 11] : static_cast<int16_t>(i);
       }},
      {"a leaf", 512, [](int64_t i) -> int16_t { return static_cast<int16_t>(i * 7919 % 65536); }},
      {"blocks of the largest value", 40'000,
       [](int64_t i) -> int16_t { return i % 1000 == 999 ? -32001 : 32767; }},
      {"blocks of the least value", 40'001, [](int64_t) -> int16_t { return -32768; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> values(static_cast<std::size_t>(c.count));
    for (int64_t i = 0; i < c.count; ++i) values[static_cast<std::size_t>(i)] = c.value(i);
    RawLeafStats want;
    int32_t lo = 1 << 20, hi = -(1 << 20);
    for (int64_t i = 0; i < c.count; ++i) {
      const int16_t v = values[static_cast<std::size_t>(i)];
      if (v == -32001 || v == -32002) {
        ++(v == -32001 ? want.na : want.gated);
        continue;
      }
      ++want.valid;
      lo = std::min<int32_t>(lo, v);
      hi = std::max<int32_t>(hi, v);
      want.sum += v;
      if (want.firstValid < 0) want.firstValid = i;
      want.lastValid = i;
    }
    for (const LeafCode code : {LeafCode::Best, LeafCode::Baseline}) {
      SCOPED_TRACE(code == LeafCode::Best ? "best code" : "baseline code");
      const RawLeafStats got =
          ReduceTwoByteValues(reinterpret_cast<const std::byte*>(values.data()), c.count, code);
      EXPECT_EQ(got.na, want.na);
      EXPECT_EQ(got.gated, want.gated);
      EXPECT_EQ(got.valid, want.valid);
      if (want.valid == 0) continue;
      EXPECT_EQ(got.least, lo);
      EXPECT_EQ(got.greatest, hi);
      EXPECT_EQ(got.sum, want.sum);
      EXPECT_EQ(got.firstValid, want.firstValid);
      EXPECT_EQ(got.lastValid, want.lastValid);
    }
  }
}

TEST(LeafReduction, StoredLeavesGiveTheNumbersOfTheirDecodedSamplesBitForBit) {
  trendwriter::TempDir dir;
  for (const LeafCase& c : kLeafCases) {
    SCOPED_TRACE(c.name);
    DataHeaderFields f;
    f.Version = c.version;
    f.HistoryType = c.historyType;
    f.EngZero = c.engZero;
    f.EngFull = c.engFull;
    f.StartTime = (c.version == 4 || c.version == 6) ? kTicks2005 : 1'104'537'600;
    f.FilePointer = static_cast<int32_t>(c.count * c.leaves);
    f.EndEvNo = c.count * c.leaves;
    BinaryFile file(dir.Write("leaf.000", trendwriter::DataHeaderBytes(f)));
    clsDataHeader header;
    QuietMessages quiet;
    header.Load(file, quiet);
    const SampleDecoder decoder(header);

    const std::string records = Records(c);
    const auto* bytes = reinterpret_cast<const std::byte*>(records.data());
    const int64_t n = c.count * c.leaves;
    std::vector<int64_t> ticks(n);
    std::vector<double> values(n);
    std::vector<SampleStatus> status(n);
    decoder.Decode(bytes, 1, n, ticks.data(), nullptr, values.data(), status.data());
    // The code this processor runs, the AVX2 code and the baseline's (two
    // lanes), whatever it runs.
    for (const LeafCode code : {LeafCode::Best, LeafCode::Avx2, LeafCode::Baseline}) {
      SCOPED_TRACE(code == LeafCode::Best   ? "best code"
                   : code == LeafCode::Avx2 ? "AVX2 code"
                                            : "baseline code");
      std::vector<StoredLeafStats> got(static_cast<std::size_t>(c.leaves));
      ReduceStoredLeaves(decoder, bytes, c.count, c.leaves, got.data(), code);

      const bool event = c.historyType == 4;
      for (int64_t leaf = 0; leaf < c.leaves; ++leaf) {
        SCOPED_TRACE("leaf " + std::to_string(leaf));
        const int64_t at = leaf * c.count;
        const StoredLeafStats want = OneByOne(&ticks[at], &values[at], &status[at], c.count, event);
        const StoredLeafStats& g = got[static_cast<std::size_t>(leaf)];
        EXPECT_EQ(g.na, want.na);
        EXPECT_EQ(g.gated, want.gated);
        EXPECT_EQ(g.nonFinite, want.nonFinite);
        EXPECT_EQ(g.valid, want.valid);
        if (event) {
          EXPECT_EQ(g.tMin, want.tMin);
          EXPECT_EQ(g.tMax, want.tMax);
        }
        if (want.valid == 0) continue;
        ExpectSameBits(g.least, want.least, "least");
        ExpectSameBits(g.greatest, want.greatest, "greatest");
        ExpectSameBits(g.sum, want.sum, "sum");
        ExpectSameBits(g.firstValue, want.firstValue, "first value");
        ExpectSameBits(g.lastValue, want.lastValue, "last value");
        if (event) {
          EXPECT_EQ(g.firstTicks, want.firstTicks);
          EXPECT_EQ(g.lastTicks, want.lastTicks);
        } else {
          EXPECT_EQ(g.firstAt, want.firstAt);
          EXPECT_EQ(g.lastAt, want.lastAt);
        }
      }
    }
  }
}

}  // namespace

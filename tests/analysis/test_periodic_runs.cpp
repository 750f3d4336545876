#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "MessageSink.h"
#include "PeriodicRuns.h"
#include "TrendWriter.h"
#include "clsDataHeader.h"

using trendwriter::DataHeaderFields;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int64_t kCount = 300;

// Stored values with every status, non-finite values, both zeros and runs of
// equal values, so that ties in the least, greatest, first and last show.
std::vector<double> WideValues() {
  std::vector<double> values;
  for (int64_t i = 0; i < kCount; ++i) {
    const double unusual[] = {trendwriter::DoubleFromBits(trendwriter::kNaBits),
                              trendwriter::DoubleFromBits(trendwriter::kGatedBits),
                              std::numeric_limits<double>::quiet_NaN(),
                              kInf,
                              -kInf,
                              0.0,
                              -0.0,
                              1e308,
                              1e308};
    values.push_back(i % 7 == 3 ? unusual[i / 7 % 9]
                                : std::fabs(std::sin(static_cast<double>(i))) * 1e3);
  }
  return values;
}

std::vector<int16_t> NarrowValues() {
  std::vector<int16_t> values;
  for (int64_t i = 0; i < kCount; ++i) {
    const int16_t unusual[] = {-32001, -32002, 0, 32767, -32768, 32767};
    values.push_back(i % 5 == 2 ? unusual[i / 5 % 6]
                                : static_cast<int16_t>(std::lround(std::sin(i * 0.7) * 30000)));
  }
  return values;
}

struct RunCase {
  const char* name;
  bool wide;
  float engZero, engFull;
};

const RunCase kRunCases[] = {
    {"narrow_scaled", false, 0, 100},
    {"narrow_raw", false, 0, 32000},
    {"narrow_falling_scale", false, 100, -100},
    {"narrow_negative_zero", false, -0.0F, 250},
    // A falling scale from -0: the stored 0 gives -0.
    {"narrow_negative_zero_falling", false, -0.0F, -250},
    // No span, from -0: the stored values below 0 give -0, the others +0.
    {"narrow_no_span_from_negative_zero", false, -0.0F, 0.0F},
    {"wide", true, 0, 100},
};

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

void ExpectSameBits(const BucketStats& got, const BucketStats& want, const std::string& what) {
  EXPECT_EQ(got.Samples, want.Samples) << what;
  EXPECT_EQ(got.Valid, want.Valid) << what;
  EXPECT_EQ(got.NA, want.NA) << what;
  EXPECT_EQ(got.Gated, want.Gated) << what;
  EXPECT_EQ(got.NonFinite, want.NonFinite) << what;
  EXPECT_EQ(Bits(got.Min), Bits(want.Min)) << what;
  EXPECT_EQ(Bits(got.Max), Bits(want.Max)) << what;
  EXPECT_EQ(Bits(got.Sum), Bits(want.Sum)) << what;
  EXPECT_EQ(got.FirstTicks, want.FirstTicks) << what;
  EXPECT_EQ(Bits(got.FirstValue), Bits(want.FirstValue)) << what;
  EXPECT_EQ(got.LastTicks, want.LastTicks) << what;
  EXPECT_EQ(Bits(got.LastValue), Bits(want.LastValue)) << what;
}

// A run taken straight from the records gives, to the bit, what decoding it
// and adding its samples one by one gives: for rising, falling and equal
// times, onto an empty bucket and onto buckets holding samples before, among
// and after the run's times.
TEST(PeriodicRuns, AgreeToTheBitWithAddingDecodedSamplesOneByOne) {
  trendwriter::TempDir dir;
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    DataHeaderFields f;
    f.Version = c.wide ? 6 : 5;
    f.EngZero = c.engZero;
    f.EngFull = c.engFull;
    f.FilePointer = static_cast<int32_t>(kCount);
    const std::string records = c.wide ? trendwriter::Samples8Bytes(WideValues())
                                       : trendwriter::Samples2Bytes(NarrowValues());
    const std::string path =
        dir.Write(std::string(c.name) + ".000", trendwriter::DataHeaderBytes(f) + records);
    BinaryFile file(path);
    clsDataHeader header;
    QuietMessages quiet;
    header.Load(file, quiet);
    const SampleDecoder decoder(header);
    std::vector<std::byte> bytes(records.size());
    std::memcpy(bytes.data(), records.data(), records.size());
    std::vector<double> value(kCount);
    std::vector<SampleStatus> status(kCount);
    decoder.Decode(bytes.data(), 1, kCount, nullptr, nullptr, value.data(), status.data());

    for (const int64_t step : {int64_t{15'000'000}, int64_t{-10'000'000}, int64_t{0}}) {
      const int64_t t0 = 1'000'000'000'000;
      const auto tick = [&](int64_t j) { return t0 + j * step; };
      // Buckets that already hold a valid sample at a run's time or beside it.
      std::vector<BucketStats> starts(1);
      for (const int64_t at : {tick(0), tick(40), tick(150), tick(299), t0 - 7, t0 + 7}) {
        BucketStats held;
        held.AddValid(at, 0.25);
        held.AddSample(at, 0, SampleStatus::NA);
        starts.push_back(held);
      }
      // Buckets whose least and greatest is a zero of either sign: a run's
      // zero of the other sign must not take its place.
      for (const double zero : {0.0, -0.0}) {
        BucketStats held;
        held.AddValid(t0 - 7, zero);
        starts.push_back(held);
      }
      const int64_t runs[][2] = {{0, kCount}, {0, 1}, {40, 41}, {13, 150}, {150, 299}, {7, 7}};
      for (const BucketStats& start : starts) {
        for (const auto& r : runs) {
          BucketStats want = start;
          for (int64_t j = r[0]; j < r[1]; ++j) want.AddSample(tick(j), value[j], status[j]);
          BucketStats got = start;
          AddPeriodicRun(decoder, {bytes.data(), r[0], r[1], t0, step}, got);
          ExpectSameBits(got, want,
                         "step " + std::to_string(step) + " run " + std::to_string(r[0]) + ".." +
                             std::to_string(r[1]) + " onto a bucket first at " +
                             std::to_string(start.FirstTicks - t0));
        }
      }
    }
  }
}

}  // namespace

/*
 * PlainSamples loads a file, reads its samples in one request and turns each into a time, a number
 * and a status. PlainBuckets then folds that list into bucket statistics in a single pass. The
 * number comes from the stored value and the status from its text, so a marked sample still
 * carries a number, which the bucket pass must leave out of the extremes and sums.
 */
#pragma once

// The plain reading of a data file that the envelope is checked against: every
// sample through clsDataFile and its sample text, one after the other, with
// the status taken from the marks of the text. Test-only, header-only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "BucketIndex.h"
#include "BucketStats.h"
#include "ListSamples.h"
#include "SampleDecoder.h"
#include "SampleText.h"
#include "clsDataFile.h"

namespace testsupport {

struct PlainSample {
  int64_t ticks;
  double value;
  SampleStatus status;
};

// Uninitialized is tested first because its suffix can follow another mark: a text holding both NA
// and the suffix counts as Uninitialized.
inline SampleStatus StatusOfText(const std::string& text) {
  if (text.find(kMarkUninitialized) != std::string::npos) return SampleStatus::Uninitialized;
  if (text.find(kMarkNA) != std::string::npos) return SampleStatus::NA;
  if (text.find(kMarkGated) != std::string::npos) return SampleStatus::Gated;
  return SampleStatus::Ok;
}

inline std::vector<PlainSample> PlainSamples(const std::string& path) {
  BinaryFile file(path);
  clsDataFile data;
  QuietMessages quiet;
  data.Load(file, quiet);
  const clsDataHeader& h = *data.header();
  const int32_t count = SampleCountOf(h.FileSize, h.HeaderSize, data.SampleSize(quiet));
  std::vector<PlainSample> samples;
  if (count == 0) return samples;
  // Events do not use the returned block; their values and times are taken from data after this
  // call.
  const SampleBlockResult block = data.GetSamples(file, 1, count, quiet);
  const bool event = h.HistoryType == 4;
  const bool wide = h.Version == 4 || h.Version == 6;
  // For events the limit is the difference of the event numbers: 100 to 150 gives 50. std::stod
  // raises if either text does not start with a number.
  const int32_t limit =
      event ? static_cast<int32_t>(std::nearbyint(std::stod(h.EndEvNo) - std::stod(h.StartEvNo)))
            : h.FilePointer;
  // The period is rounded to whole milliseconds before it becomes ticks: 0.5 gives 500, then
  // 5,000,000.
  const int64_t periodTicks = static_cast<int64_t>(std::nearbyint(h.SamplePeriod * 1000)) * 10000;
  for (int32_t n = 1; n <= count; ++n) {
    SampleValueT value;
    if (event) {
      value = data.SampleValue(n);
    } else if (wide) {
      value = std::get<2>(block)->At(n);
    } else {
      value = std::get<1>(block)->At(n);
    }
    const std::string text =
        SampleText(value, h.Version, h.EngZero, h.EngFull, h.sEngUnits, n, limit);
    // v is taken by value, so decltype(v) is the plain type and the monostate test matches.
    double number = std::visit(
        [](auto v) -> double {
          if constexpr (std::is_same_v<decltype(v), std::monostate>) {
            return 0;
          } else {
            return static_cast<double>(v);
          }
        },
        value);
    // A range of 0 to 32000 leaves the number as stored. Marked values are scaled as well, which
    // does no harm because their status keeps them out of the value statistics.
    if (!wide && (h.EngZero != 0 || h.EngFull != 32000)) {
      number = ScaleRawValue(number, h.EngZero, h.EngFull);
    }
    const int64_t ticks = event ? data.SampleTime(n) : h.StartTime.Int64() + (n - 1) * periodTicks;
    samples.push_back({ticks, number, StatusOfText(text)});
  }
  return samples;
}

// The buckets of [t0, t1] split n ways, one sample after the other; a NaN or
// infinite value is a sample but not a value.
inline std::vector<BucketStats> PlainBuckets(const std::vector<PlainSample>& samples, int64_t t0,
                                             int64_t t1, int64_t n) {
  // Callers need n of at least 1 and t0 no later than t1, so that there is a bucket to fill and
  // the span is positive.
  std::vector<BucketStats> buckets(static_cast<std::size_t>(n));
  for (const PlainSample& s : samples) {
    if (s.status == SampleStatus::Uninitialized || s.ticks < t0 || s.ticks > t1) continue;
    // Both ends belong to the range, hence the + 1. The width of 128 bits keeps the span and the
    // product below from overflowing.
    const BucketInt128 span = static_cast<BucketInt128>(t1) - t0 + 1;
    // With t0 = 0, t1 = 9 and n = 3 the span is 10: tick 3 gives 9 / 10 = bucket 0, tick 4 gives
    // 12 / 10 = 1, and tick 9 gives 27 / 10 = 2, the last bucket.
    const auto i = static_cast<std::size_t>((static_cast<BucketInt128>(s.ticks) - t0) * n / span);
    BucketStats& b = buckets[i];
    // Split off before the sums, since one NaN or infinity would spoil Sum for the whole bucket.
    if (s.status == SampleStatus::Ok && !std::isfinite(s.value)) {
      ++b.Samples;
      ++b.NonFinite;
    } else if (s.status == SampleStatus::Ok) {
      ++b.Samples;
      ++b.Valid;
      b.Min = std::min(b.Min, s.value);
      b.Max = std::max(b.Max, s.value);
      b.Sum += s.value;
      if (s.ticks < b.FirstTicks) {
        b.FirstTicks = s.ticks;
        b.FirstValue = s.value;
      }
      // Among equal times the later sample wins here, while the strict comparison above keeps the
      // earlier one as first.
      if (s.ticks >= b.LastTicks) {
        b.LastTicks = s.ticks;
        b.LastValue = s.value;
      }
    } else {
      // A marked sample counts in Samples but leaves Valid, the extremes and the first and last
      // values unchanged.
      ++b.Samples;
      if (s.status == SampleStatus::NA) ++b.NA;
      if (s.status == SampleStatus::Gated) ++b.Gated;
    }
  }
  return buckets;
}

}  // namespace testsupport

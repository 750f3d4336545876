#include "PeriodicRuns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "LeafReduction.h"
#include "TrendError.h"

namespace {

template <class Record>
Record StoredAt(const std::byte* records, int64_t j) {
  Record stored;
  std::memcpy(&stored, records + j * static_cast<int64_t>(sizeof(Record)), sizeof(Record));
  return stored;
}

// The value Decode gives a stored value whose status is ok: a 2-byte one
// scaled (ScaleRawValue) when the decoder scales, else as stored.
struct Scaling {
  double engZero, engFull;
};
template <class Record, bool kScaled>
double ValueOf(const Scaling& scaling, Record stored) {
  if constexpr (kScaled) {
    return ScaleRawValue(static_cast<double>(stored), scaling.engZero, scaling.engFull);
  } else {
    return static_cast<double>(stored);
  }
}

// The earliest and latest of a run's valid samples (records firstValid and
// lastValid, the first and last in file order) taken into the bucket as
// AddSample takes them: the first and last in file order are the earliest and
// latest; the other way round for falling times; with one time for all, the
// first counts as the earliest and the last as the latest.
template <class Record, bool kScaled>
void TakeEnds(const Scaling& scaling, const PeriodicRun& run, int64_t firstValid, int64_t lastValid,
              BucketStats& bucket) {
  const int64_t earliest = run.step < 0 ? lastValid : firstValid;
  const int64_t latest = run.step < 0 ? firstValid : lastValid;
  const int64_t tEarliest = run.t0 + earliest * run.step;
  const int64_t tLatest = run.t0 + latest * run.step;
  if (tEarliest < bucket.FirstTicks) {
    bucket.FirstTicks = tEarliest;
    bucket.FirstValue = ValueOf<Record, kScaled>(scaling, StoredAt<Record>(run.records, earliest));
  }
  if (tLatest >= bucket.LastTicks) {
    bucket.LastTicks = tLatest;
    bucket.LastValue = ValueOf<Record, kScaled>(scaling, StoredAt<Record>(run.records, latest));
  }
}

// One pass in which every step is a select, the sum taken in file order onto
// the bucket's own.
template <class Record, bool kScaled>
void AddRun(const Scaling scaling, const PeriodicRun& run, BucketStats& bucket) {
  int64_t valid = 0, na = 0, gated = 0, nonFinite = 0;
  int64_t firstValid = -1, lastValid = -1;
  double lo = bucket.Min, hi = bucket.Max, sum = bucket.Sum;
  for (int64_t j = run.j0; j < run.j1; ++j) {
    const Record stored = StoredAt<Record>(run.records, j);
    const SampleStatus status = StoredStatus(stored);
    const double v = ValueOf<Record, kScaled>(scaling, stored);
    const bool okStatus = status == SampleStatus::Ok;
    const bool ok = okStatus && std::isfinite(v);
    valid += ok;
    nonFinite += okStatus && !ok;
    na += status == SampleStatus::NA;
    gated += status == SampleStatus::Gated;
    lo = (ok && v < lo) ? v : lo;
    hi = (ok && v > hi) ? v : hi;
    sum = ok ? sum + v : sum;
    firstValid = (ok && firstValid < 0) ? j : firstValid;
    lastValid = ok ? j : lastValid;
  }
  bucket.Samples += run.j1 - run.j0;
  bucket.Valid += valid;
  bucket.NA += na;
  bucket.Gated += gated;
  bucket.NonFinite += nonFinite;
  if (valid == 0) return;
  bucket.Min = lo;
  bucket.Max = hi;
  bucket.Sum = sum;
  TakeEnds<Record, kScaled>(scaling, run, firstValid, lastValid, bucket);
}

// 2-byte values every one of which scales to a finite value
// (TwoByteRunsScaled): the counts, least and greatest from the stored values
// reduced many at a time. The scaling is monotone, so the least value is that
// of the least or the greatest stored value; values that compare equal are
// the same to the bit (a zero comes of one stored value only, or as +0), so
// that value is the one the first sample of it would give. Only the sum is
// taken sample by sample in file order, the marks adding -0, which leaves
// any sum as it is.
template <bool kScaled>
void AddFiniteTwoByteRun(const SampleDecoder& decoder, const Scaling scaling,
                         const PeriodicRun& run, BucketStats& bucket) {
  const std::byte* records = run.records + 2 * run.j0;
  const int64_t count = run.j1 - run.j0;
  const RawLeafStats raw = ReduceTwoByteValues(records, count);
  bucket.Samples += count;
  bucket.Valid += raw.valid;
  bucket.NA += raw.na;
  bucket.Gated += raw.gated;
  if (raw.valid == 0) return;
  const BucketStats scaled = ScaledTwoByteStats(decoder, raw, count);
  if (scaled.Min < bucket.Min) bucket.Min = scaled.Min;
  if (scaled.Max > bucket.Max) bucket.Max = scaled.Max;
  double sum = bucket.Sum;
  for (int64_t j = 0; j < count; ++j) {
    const auto stored = StoredAt<int16_t>(records, j);
    const double v = ValueOf<int16_t, kScaled>(scaling, stored);
    sum += StoredStatus(stored) == SampleStatus::Ok ? v : -0.0;
  }
  bucket.Sum = sum;
  TakeEnds<int16_t, kScaled>(scaling, run, run.j0 + raw.firstValid, run.j0 + raw.lastValid, bucket);
}

}  // namespace

void AddPeriodicRun(const SampleDecoder& decoder, const PeriodicRun& run, BucketStats& bucket) {
  // The scaling taken as constants of the loop, so that its constant part is
  // worked out once, not per sample.
  const Scaling scaling{decoder.EngZero(), decoder.EngFull()};
  switch (decoder.Kind()) {
    case RecordKind::Periodic2:
      if (TwoByteRunsScaled(decoder)) {
        if (decoder.Scaled()) return AddFiniteTwoByteRun<true>(decoder, scaling, run, bucket);
        return AddFiniteTwoByteRun<false>(decoder, scaling, run, bucket);
      }
      if (decoder.Scaled()) return AddRun<int16_t, true>(scaling, run, bucket);
      return AddRun<int16_t, false>(scaling, run, bucket);
    case RecordKind::Periodic8:
      return AddRun<double, false>(scaling, run, bucket);
    default:
      RaiseError(kErrInvalidCall);
  }
}

bool TwoByteRunsScaled(const SampleDecoder& decoder) {
  // The scaling is linear: the values of the stored ends bound every other.
  // Ends of one value are a scaling without span, which makes every value a
  // zero of the sign of its stored value's where it starts from -0: equal
  // values of other bits, of which the samples keep the first.
  const double least = decoder.ValueOfRaw(std::numeric_limits<int16_t>::min());
  const double greatest = decoder.ValueOfRaw(std::numeric_limits<int16_t>::max());
  return decoder.Kind() == RecordKind::Periodic2 && std::isfinite(least) &&
         std::isfinite(greatest) && least != greatest;
}

BucketStats ScaledTwoByteStats(const SampleDecoder& decoder, const RawLeafStats& raw,
                               int64_t samples) {
  BucketStats stats;
  stats.Samples = samples;
  stats.Valid = raw.valid;
  stats.NA = raw.na;
  stats.Gated = raw.gated;
  if (raw.valid == 0) return stats;
  const double least = decoder.ValueOfRaw(raw.least);
  const double greatest = decoder.ValueOfRaw(raw.greatest);
  stats.Min = std::min(least, greatest);
  stats.Max = std::max(least, greatest);
  stats.Sum = decoder.SumOfRaw(static_cast<double>(raw.sum), raw.valid);
  return stats;
}

BucketStats TwoByteRunStats(const SampleDecoder& decoder, const PeriodicRun& run) {
  const std::byte* records = run.records + 2 * run.j0;
  const int64_t count = run.j1 - run.j0;
  const RawLeafStats raw = ReduceTwoByteValues(records, count);
  BucketStats stats = ScaledTwoByteStats(decoder, raw, count);
  if (raw.valid == 0) return stats;
  const int64_t earliest = run.step < 0 ? raw.lastValid : raw.firstValid;
  const int64_t latest = run.step < 0 ? raw.firstValid : raw.lastValid;
  stats.FirstTicks = run.t0 + (run.j0 + earliest) * run.step;
  stats.FirstValue = decoder.ValueOfRaw(StoredAt<int16_t>(records, earliest));
  stats.LastTicks = run.t0 + (run.j0 + latest) * run.step;
  stats.LastValue = decoder.ValueOfRaw(StoredAt<int16_t>(records, latest));
  return stats;
}

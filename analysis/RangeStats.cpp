/*
 * Gathers statistics from the blocks that VisitRangeSamples delivers, without storing samples.
 * Open makes one pass for the totals and the first and last time; each call of Buckets reads the
 * files again from the stored list and range.
 */
#include "RangeStats.h"

#include <algorithm>
#include <cmath>

#include "BucketIndex.h"
#include "TrendError.h"

std::unique_ptr<RangeStats> RangeStats::Open(const std::vector<TrendDataFile>& files,
                                             const TickRange& range, ProgressWindow& progress,
                                             MessageSink& messages) {
  std::unique_ptr<RangeStats> stats(new RangeStats(files, range, messages));
  RangeStats& s = *stats;
  const auto visit = [&s](const RangeBlock& block) {
    for (int64_t i = 0; i < block.count; ++i) {
      const SampleStatus status = block.status[i];
      // Counted apart and kept out of the totals and times; if no other sample comes, first_ and
      // last_ keep their starting extremes.
      if (status == SampleStatus::Uninitialized) {
        ++s.uninitialized_;
        continue;
      }
      s.totals_.AddSample(block.ticks[i], block.value[i], status);
      s.first_ = std::min(s.first_, block.ticks[i]);
      s.last_ = std::max(s.last_, block.ticks[i]);
    }
    return true;
  };
  progress.SetText(0, "Reading samples");
  progress.SetText(1, "");
  const auto update = [&progress](int64_t done, int64_t total) {
    int32_t cancel = 0;
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1;
    progress.Update(static_cast<int32_t>(std::nearbyint(share * 100.0)), cancel);
    // A cancel value of 2 stops the reading; Open then returns null and the partly filled object
    // is freed.
    return cancel != 2;
  };
  if (!VisitRangeSamples(files, range, messages, visit, update)) return nullptr;
  return stats;
}

std::vector<BucketStats> RangeStats::Buckets(int64_t t0, int64_t t1, int64_t n) const {
  // t0 equal to t1 is allowed; the check comes before n sizes the vector.
  if (n < 1 || t0 > t1) RaiseError(kErrInvalidCall);
  const BucketIndex index(t0, t1, n);
  std::vector<BucketStats> buckets(static_cast<std::size_t>(n));
  VisitRangeSamples(files_, range_, messages_, [&](const RangeBlock& block) {
    for (int64_t i = 0; i < block.count; ++i) {
      const int64_t t = block.ticks[i];
      // The range may reach beyond t0 to t1, so times outside the index are dropped before Of
      // turns them into a vector position.
      if (!index.Contains(t)) continue;
      buckets[static_cast<std::size_t>(index.Of(t))].AddSample(t, block.value[i], block.status[i]);
    }
    return true;
  });
  return buckets;
}

#pragma once

// The statistics of the samples of a trend in a time range, read from the
// records that hold them (VisitRangeSamples): the same answers as the
// envelope of the whole trend gives, for that range alone.

#include <cstdint>
#include <memory>
#include <vector>

#include "BucketStats.h"
#include "ProgressWindow.h"
#include "RangeSamples.h"

class RangeStats {
 public:
  // Reads the samples in range of the data files once, driving the progress
  // window (its Cancel makes Open return null); raises as VisitRangeSamples.
  // The readers' messages go to `messages`, which outlives the object.
  static std::unique_ptr<RangeStats> Open(const std::vector<TrendDataFile>& files,
                                          const TickRange& range, ProgressWindow& progress,
                                          MessageSink& messages);

  BucketStats Totals() const { return totals_; }
  int64_t Uninitialized() const { return uninitialized_; }
  // The least and greatest tick count of the samples that are not
  // uninitialized; meaningless when Totals().Samples is 0.
  int64_t FirstTicks() const { return first_; }
  int64_t LastTicks() const { return last_; }
  // The buckets of [t0, t1] split n ways (BucketIndex), read again.
  std::vector<BucketStats> Buckets(int64_t t0, int64_t t1, int64_t n) const;

 private:
  RangeStats(const std::vector<TrendDataFile>& files, const TickRange& range, MessageSink& messages)
      : files_(files), range_(range), messages_(messages) {}
  std::vector<TrendDataFile> files_;
  TickRange range_;
  MessageSink& messages_;
  BucketStats totals_;
  int64_t uninitialized_ = 0;
  int64_t first_ = INT64_MAX;
  int64_t last_ = INT64_MIN;
};

#pragma once

// The samples of a trend that lie in a time range, decoded a block at a time
// in file order: only the records that LocateRecords finds are read, in
// bounded blocks, so the memory taken does not grow with the files. The
// statistics of a range and the aligned export read their samples this way.

#include <cstdint>
#include <functional>
#include <vector>

#include "MessageSink.h"
#include "RecordRange.h"
#include "SampleDecoder.h"
#include "TrendDataFiles.h"

// Samples decoded at a time.
inline constexpr int64_t kRangeBlockSamples = 65536;

// One block of samples of one data file, all in the range.
struct RangeBlock {
  std::size_t file = 0;  // its place in the list of data files
  int64_t count = 0;
  const int64_t* ticks = nullptr;
  const double* value = nullptr;  // the engineering value, NaN unless ok
  const SampleStatus* status = nullptr;
};

// Hands the samples in `range` of each data file, in file order and in blocks
// of at most kRangeBlockSamples, to `visit`, which returns false to stop
// (VisitRangeSamples then returns false). `progress` (may be empty) is told the
// records read of all that are to be read after each block, and stops the
// same way. A data file whose records cannot be decoded raises: an unknown
// history type UnlistableTrendError, the rest as the sample decoder raises.
// The readers' messages go to `messages`.
bool VisitRangeSamples(const std::vector<TrendDataFile>& files, const TickRange& range,
                       MessageSink& messages, const std::function<bool(const RangeBlock&)>& visit,
                       const std::function<bool(int64_t done, int64_t total)>& progress = {});

#include "SampleSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DateTimeTools.h"
#include "ListSamples.h"
#include "TrendError.h"

namespace {

// The history types the listing knows (periodic, event).
constexpr int32_t kPeriodicHistory = 0;
constexpr int32_t kEventHistory = 4;

// Samples read at a time in an event search: 64 Ki records, at most 1 MiB.
constexpr int32_t kSearchChunk = 65536;

// The listing's sample period: whole milliseconds, rounded half to even.
int64_t PeriodTicks(const clsDataHeader& header) {
  const double millis = std::nearbyint(header.SamplePeriod * 1000.0);
  if (!std::isfinite(millis) || millis < std::numeric_limits<int32_t>::min() ||
      millis > std::numeric_limits<int32_t>::max()) {
    RaiseError(kErrOverflow);
  }
  return static_cast<int64_t>(millis) * kTicksPerMilli;
}

TimeSearchResult SearchPeriodic(const clsDataHeader& header, int32_t count, int64_t ticks) {
  TimeSearchResult result;
  const int64_t period = PeriodTicks(header);
  const int64_t start = header.StartTime.Int64();
  // The last sample's time; past the 64-bit range it counts as the range's end
  // (the listing cannot show such samples, but their times still order).
  int64_t span = 0;
  int64_t last = 0;
  if (__builtin_mul_overflow(int64_t{count} - 1, period, &span) ||
      __builtin_add_overflow(start, span, &last)) {
    last = period > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  result.firstTicks = start;
  result.lastTicks = std::max(start, last);
  if (ticks < start) {
    result.where = TimeSearchResult::Where::Before;
  } else if (ticks == start) {
    result.where = TimeSearchResult::Where::Found;
    result.sampleNo = 1;
  } else if (period <= 0 || ticks > last) {
    // Later than the start, and no sample comes after the start (a period of
    // 0 or less) or none reaches the time.
    result.where = TimeSearchResult::Where::After;
  } else {
    // The first n with start + (n - 1) * period >= ticks. The difference is
    // positive and below 2^64, so it is exact in unsigned arithmetic.
    const uint64_t difference = static_cast<uint64_t>(ticks) - static_cast<uint64_t>(start);
    const auto step = static_cast<uint64_t>(period);
    const uint64_t steps = difference / step + (difference % step != 0 ? 1 : 0);
    result.where = TimeSearchResult::Where::Found;
    result.sampleNo = static_cast<int32_t>(steps + 1);
  }
  return result;
}

TimeSearchResult SearchEvents(clsDataFile& data, BinaryFile& file, int32_t count, int64_t ticks) {
  TimeSearchResult result;
  result.lastTicks = std::numeric_limits<int64_t>::min();
  for (int32_t first = 1; first <= count;) {
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(count, int64_t{first} + kSearchChunk - 1));
    data.GetSamples(file, first, last);
    for (int32_t n = first; n <= last; ++n) {
      const int64_t time = data.SampleTime(n);
      if (n == 1) result.firstTicks = time;
      if (time >= ticks) {
        result.where = n == 1 && time > ticks ? TimeSearchResult::Where::Before
                                               : TimeSearchResult::Where::Found;
        result.sampleNo = result.where == TimeSearchResult::Where::Found ? n : 0;
        return result;
      }
      result.lastTicks = std::max(result.lastTicks, time);
    }
    if (last == count) break;
    first = last + 1;
  }
  result.where = TimeSearchResult::Where::After;
  return result;
}

}  // namespace

TimeSearchResult FindSampleAtOrAfter(clsDataFile& data, BinaryFile& file, int64_t ticks) {
  const clsDataHeader& header = *data.header();
  const int32_t size = data.SampleSize();
  const int32_t count = size > 0 ? SampleCountOf(header.FileSize, header.HeaderSize, size) : 0;
  if (count <= 0) return {};
  if (header.HistoryType == kPeriodicHistory) return SearchPeriodic(header, count, ticks);
  if (header.HistoryType == kEventHistory) return SearchEvents(data, file, count, ticks);
  return {};
}

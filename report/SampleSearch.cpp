#include "SampleSearch.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "DateTimeTools.h"
#include "RecordKind.h"
#include "SampleDecoder.h"

namespace {

// Samples read at a time in an event search: 64 Ki records, at most 1 MiB.
constexpr int64_t kSearchChunk = 65536;

TimeSearchResult SearchPeriodic(const clsDataHeader& header, int64_t count, int64_t ticks) {
  TimeSearchResult result;
  const int64_t period = int64_t{PeriodMillisOf(header)} * kTicksPerMilli;
  const int64_t start = header.StartTime.Int64();
  // The last sample's time; past the 64-bit range it counts as the range's end
  // (the listing cannot show such samples, but their times still order).
  int64_t span = 0;
  int64_t last = 0;
  if (__builtin_mul_overflow(count - 1, period, &span) ||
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

TimeSearchResult SearchEvents(const SampleDecoder& decoder, BinaryFile& file, int64_t count,
                              int64_t ticks) {
  TimeSearchResult result;
  result.lastTicks = std::numeric_limits<int64_t>::min();
  const auto recordSize = static_cast<std::size_t>(decoder.RecordSize());
  std::vector<std::byte> records(static_cast<std::size_t>(std::min(count, kSearchChunk)) *
                                 recordSize);
  std::vector<int64_t> times(static_cast<std::size_t>(std::min(count, kSearchChunk)));
  for (int64_t first = 1; first <= count; first += kSearchChunk) {
    const int64_t n = std::min(kSearchChunk, count - first + 1);
    file.ReadAt(decoder.RecordPosition(first), records.data(),
                static_cast<std::size_t>(n) * recordSize);
    decoder.Decode(records.data(), first, n, times.data(), nullptr, nullptr, nullptr);
    if (first == 1) result.firstTicks = times[0];
    for (int64_t i = 0; i < n; ++i) {
      const int64_t time = times[static_cast<std::size_t>(i)];
      if (time < ticks) {
        result.lastTicks = std::max(result.lastTicks, time);
        continue;
      }
      const bool beforeFirst = first + i == 1 && time > ticks;
      result.where = beforeFirst ? TimeSearchResult::Where::Before : TimeSearchResult::Where::Found;
      result.sampleNo = beforeFirst ? 0 : static_cast<int32_t>(first + i);
      return result;
    }
  }
  result.where = TimeSearchResult::Where::After;
  return result;
}

}  // namespace

TimeSearchResult FindSampleAtOrAfter(const clsDataHeader& header, BinaryFile& file, int64_t ticks) {
  if (RecordKindOf(header) == RecordKind::None) return {};
  const SampleDecoder decoder(header);
  // Counted as the listing counts them, from the header's file size.
  const int64_t count = decoder.SampleCount(header.FileSize);
  if (count <= 0) return {};
  if (IsEventKind(decoder.Kind())) return SearchEvents(decoder, file, count, ticks);
  return SearchPeriodic(header, count, ticks);
}

/*
 * Turns a tick range into a span of sample numbers. LocateWithoutReading settles what needs no
 * file access: no samples, an empty or whole range, and periodic files, whose sample numbers
 * follow from start and step. For event files the order of the times is checked first; if it
 * holds, two binary searches find the ends of the span, otherwise the span covers every record
 * with Filter set. ParseTimeRangeArgs builds such a range from two option texts.
 */
#include "RecordRange.h"

#include <algorithm>
#include <vector>

#include "DateTimeTools.h"
#include "RecordKind.h"
#include "TimeTextParser.h"
#include "clsDataHeader.h"

namespace {

__extension__ using Wide = __int128;

// Of the periodic samples start + (n - 1) * step (step > 0), n = 1..count:
// the first whose time is at or after t, count + 1 when there is none. Taken
// in 128 bits, so a time beyond 64 bits orders as it would.
int64_t FirstPeriodicAtOrAfter(int64_t start, int64_t step, int64_t count, int64_t t) {
  // Also answers an open From, the lowest 64-bit value, and keeps the dividend below positive, so
  // that the division rounds up.
  if (t <= start) return 1;
  // Whole steps from start to t, rounded up. With start 0, step 10 and t 25, (25 + 9) / 10 gives
  // 3, so sample 4 at time 30 is the first; with count 3 the result is 4, meaning none.
  const Wide steps = (Wide{t} - start + step - 1) / step;
  return steps >= count ? count + 1 : static_cast<int64_t>(steps) + 1;
}

RecordSpan LocatePeriodic(const SampleDecoder& decoder, int64_t count, const TickRange& range) {
  const int64_t step = int64_t{decoder.PeriodMillis()} * kTicksPerMilli;
  const int64_t start = decoder.StartTicks();
  if (step <= 0) {
    // Every time is the start (period 0), or the times fall (a negative
    // period): each sample is tested.
    if (step == 0) return range.Contains(start) ? RecordSpan{1, count + 1} : RecordSpan{1, 1};
    return {1, count + 1, true};
  }
  RecordSpan span;
  span.First = FirstPeriodicAtOrAfter(start, step, count, range.From);
  // An open end is not searched for: a sample at the greatest tick count would then fall outside
  // the span.
  span.End = range.To == TickRange::kOpenTo ? count + 1
                                            : FirstPeriodicAtOrAfter(start, step, count, range.To);
  span.End = std::max(span.End, span.First);
  return span;
}

// One event record's time, read from the file.
int64_t EventTicksAt(const SampleDecoder& decoder, BinaryFile& file, int64_t n) {
  std::byte record[sizeof(EventSample16)];
  file.ReadAt(decoder.RecordPosition(n), record, static_cast<std::size_t>(decoder.RecordSize()));
  int64_t ticks = 0;
  decoder.Decode(record, n, 1, &ticks, nullptr, nullptr, nullptr);
  return ticks;
}

// The first event n in [1, count] whose time is at or after t (count + 1 when
// none), the times known to be in order.
int64_t FirstEventAtOrAfter(const SampleDecoder& decoder, BinaryFile& file, int64_t count,
                            int64_t t) {
  // Records before lo lie before t, and those from hi on are at or after it; hi starts at count +
  // 1 for the case of none. Equal times lead to the first of them: for times 10, 20, 20, 30 and t
  // 20 the result is 2.
  int64_t lo = 1, hi = count + 1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (EventTicksAt(decoder, file, mid) < t) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

bool EventTimesInOrder(const SampleDecoder& decoder, BinaryFile& file, int64_t count) {
  if (count <= 1) return true;
  if (count <= kOrderCheckWhole) {
    const auto n = static_cast<std::size_t>(count);
    std::vector<std::byte> records(n * static_cast<std::size_t>(decoder.RecordSize()));
    std::vector<int64_t> ticks(n);
    file.ReadAt(decoder.RecordPosition(1), records.data(), records.size());
    decoder.Decode(records.data(), 1, count, ticks.data(), nullptr, nullptr, nullptr);
    return std::is_sorted(ticks.begin(), ticks.end());
  }
  // Each probe is compared with the one before; equal times pass. With count 65537, probe 1 reads
  // record 17 and probe 4095 record 65537.
  int64_t previous = EventTicksAt(decoder, file, 1);
  for (int64_t i = 1; i < kOrderCheckProbes; ++i) {
    // Probe i of kOrderCheckProbes - 1 steps from record 1 to record count.
    const int64_t n = 1 + static_cast<int64_t>(Wide{count - 1} * i / (kOrderCheckProbes - 1));
    const int64_t ticks = EventTicksAt(decoder, file, n);
    if (ticks < previous) return false;
    previous = ticks;
  }
  return true;
}

std::optional<RecordSpan> LocateWithoutReading(const SampleDecoder& decoder, int64_t count,
                                               const TickRange& range) {
  if (count <= 0 || range.IsEmpty()) return RecordSpan{1, 1};
  if (range.IsWhole()) return RecordSpan{1, count + 1};
  if (!IsEventKind(decoder.Kind())) return LocatePeriodic(decoder, count, range);
  return std::nullopt;
}

RecordSpan LocateRecords(const SampleDecoder& decoder, BinaryFile& file, int64_t count,
                         const TickRange& range) {
  // Tried before the order check, whose reads are then spared when the answer needs none.
  if (const std::optional<RecordSpan> span = LocateWithoutReading(decoder, count, range)) {
    return *span;
  }
  return LocateRecords(decoder, file, count, range, EventTimesInOrder(decoder, file, count));
}

RecordSpan LocateRecords(const SampleDecoder& decoder, BinaryFile& file, int64_t count,
                         const TickRange& range, bool eventsInOrder) {
  if (const std::optional<RecordSpan> span = LocateWithoutReading(decoder, count, range)) {
    return *span;
  }
  if (!eventsInOrder) return {1, count + 1, true};
  RecordSpan span;
  span.First = range.From == TickRange::kOpenFrom
                   ? 1
                   : FirstEventAtOrAfter(decoder, file, count, range.From);
  span.End = range.To == TickRange::kOpenTo ? count + 1
                                            : FirstEventAtOrAfter(decoder, file, count, range.To);
  // Order may rest on probes or on the caller's word, so the two searches could disagree; End is
  // kept from falling below First.
  span.End = std::max(span.End, span.First);
  return span;
}

RecordSpan LocateRecords(const clsDataHeader& header, BinaryFile& file, const TickRange& range) {
  const SampleDecoder decoder(header);
  return LocateRecords(decoder, file, decoder.SampleCount(header.FileSize), range);
}

TimeRangeArgs ParseTimeRangeArgs(const std::optional<std::string>& from,
                                 const std::optional<std::string>& to) {
  TimeRangeArgs args;
  const auto parse = [&args](const std::optional<std::string>& text, const char* option,
                             int64_t& ticks) {
    // After a failed text the next is not parsed, so the first error is the one kept.
    if (!text || !args.error.empty()) return;
    std::string why;
    const std::optional<int64_t> parsed = ParseTimeText(*text, &why);
    if (parsed) {
      ticks = *parsed;
    } else {
      args.error = std::string(option) + " takes a time, " + kTimeTextForms + ", not \"" + *text +
                   "\": " + why;
    }
  };
  parse(from, "--from", args.range.From);
  parse(to, "--to", args.range.To);
  // Compared only when both texts were given and parsed; equal times pass.
  if (args.error.empty() && from && to && args.range.From > args.range.To) {
    args.error = "--from must lie before --to";
  }
  return args;
}

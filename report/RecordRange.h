#pragma once

// Which records of a data file hold the samples of a time range, found
// without reading the others: periodic files by arithmetic on the start time
// and the period, event files by binary search over the record times when
// they are in time order, otherwise every record (each sample's time is then
// tested by the caller). The CLI, the viewer and the Python package share it.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "BinaryFile.h"
#include "SampleDecoder.h"

class clsDataHeader;

// A half-open tick range [From, To). An open side is held at the extreme of
// 64 bits; an open end takes in even a sample at the greatest tick count.
struct TickRange {
  static constexpr int64_t kOpenFrom = std::numeric_limits<int64_t>::min();
  static constexpr int64_t kOpenTo = std::numeric_limits<int64_t>::max();
  int64_t From = kOpenFrom;
  int64_t To = kOpenTo;

  bool IsWhole() const { return From == kOpenFrom && To == kOpenTo; }
  bool IsEmpty() const { return To != kOpenTo && To <= From; }
  bool Contains(int64_t ticks) const { return ticks >= From && (ticks < To || To == kOpenTo); }
};

// The range of the --from and --to texts of a command (either may be absent:
// that side stays open), in the forms ParseTimeText reads. A text that is no
// time, or a from later than the to, leaves `error` saying so; equal times
// are an empty range.
struct TimeRangeArgs {
  TickRange range;
  std::string error;
};
TimeRangeArgs ParseTimeRangeArgs(const std::optional<std::string>& from,
                                 const std::optional<std::string>& to);

// Sample numbers First to End - 1 of a data file. With Filter, the records
// between hold samples outside the range too (event times out of order, a
// period of 0 or less): the caller keeps only those whose time the range
// contains. Without it every sample between lies in the range.
struct RecordSpan {
  int64_t First = 1;
  int64_t End = 1;
  bool Filter = false;

  int64_t Count() const { return End > First ? End - First : 0; }
};

// The records of the `count` samples (the listing's count) of the data file
// that `decoder` was made for, open as `file`, that hold the samples of
// `range`. Reads nothing of a periodic file; of an event file what
// EventTimesInOrder reads and a few dozen records more, unless their times
// are out of order. Read failures raise as the file raises them.
RecordSpan LocateRecords(const SampleDecoder& decoder, BinaryFile& file, int64_t count,
                         const TickRange& range);

// The span LocateRecords gives when it reads nothing of the file: a periodic
// file, no samples, an empty or a whole range. Nothing for an event file whose
// records must be searched, so that a caller opens the file only then.
std::optional<RecordSpan> LocateWithoutReading(const SampleDecoder& decoder, int64_t count,
                                               const TickRange& range);

// The same for a caller that has checked the order of the event times once
// (EventTimesInOrder) and locates many ranges in the file.
RecordSpan LocateRecords(const SampleDecoder& decoder, BinaryFile& file, int64_t count,
                         const TickRange& range, bool eventsInOrder);

// The same from a loaded header: the decoder and the count made here. A file
// whose records cannot be decoded (unknown version or history type) raises
// as the decoder does.
RecordSpan LocateRecords(const clsDataHeader& header, BinaryFile& file, const TickRange& range);

// Whether the times of the `count` event records never decrease, by a cheap
// check: every record of a file of up to kOrderCheckWhole records (one read
// of at most 1 MiB), else kOrderCheckProbes records spread evenly over the
// file, its first and last among them. A file that passes is searched by
// halving.
inline constexpr int64_t kOrderCheckWhole = 65536;
inline constexpr int64_t kOrderCheckProbes = 4096;
bool EventTimesInOrder(const SampleDecoder& decoder, BinaryFile& file, int64_t count);

#include "SampleDecoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "TrendError.h"
#include "clsDataHeader.h"

namespace {

// An event number text read as a number: 5 when it is not one, 6 when it is
// beyond the range of a double.
double EventNumberValue(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) RaiseError(kErrOverflow);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    RaiseError(kErrInvalidCall);
  }
  return value;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

int32_t RoundToInt32(double x) {
  if (!std::isfinite(x)) RaiseError(kErrOverflow);
  const double r = std::nearbyint(x);
  if (r < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<int32_t>::max())) {
    RaiseError(kErrOverflow);
  }
  return static_cast<int32_t>(r);
}

int32_t SampleLimitOf(const clsDataHeader& header) {
  if (header.HistoryType != kEventHistory) return header.FilePointer;
  return RoundToInt32(EventNumberValue(header.EndEvNo) - EventNumberValue(header.StartEvNo));
}

int32_t PeriodMillisOf(const clsDataHeader& header) {
  return RoundToInt32(header.SamplePeriod * 1000.0);
}

bool PeriodicTicksFit(int64_t start, int64_t n, int32_t periodMillis, int64_t& ticks) {
  int64_t offset = 0;
  return !__builtin_mul_overflow(n - 1, static_cast<int64_t>(periodMillis), &offset) &&
         !__builtin_mul_overflow(offset, kTicksPerMilli, &offset) &&
         !__builtin_add_overflow(start, offset, &ticks);
}

int64_t PeriodicTicks(int64_t start, int64_t n, int32_t periodMillis) {
  int64_t ticks = 0;
  if (!PeriodicTicksFit(start, n, periodMillis, ticks)) RaiseError(kErrOverflow);
  return ticks;
}

SampleDecoder::SampleDecoder(const clsDataHeader& header)
    : kind_(RecordKindOf(header)),
      engZero_(header.EngZero),
      engFull_(header.EngFull),
      rawShare_(RawShare(engZero_, engFull_)),
      headerSize_(header.HeaderSize) {
  if (!IsWideLayout(header.Version) && !IsNarrowLayout(header.Version)) RaiseError(kErrOverflow);
  if (kind_ == RecordKind::None) RaiseError(kErrInvalidCall);
  periodMillis_ = PeriodMillisOf(header);
  startTicks_ = header.StartTime.Int64();
  limit_ = SampleLimitOf(header);
  // 2-byte and 12-byte values are shown scaled unless the scaling is the
  // identity. A mark the units may hold stands in every such sample's text,
  // but it is no fact about the value: the status comes from the stored value.
  scaled_ = !IsWideLayout(header.Version) && IsScaled(engZero_, engFull_);
}

int64_t SampleDecoder::SampleCount(int64_t fileSize) const {
  return SampleCountOf(fileSize, headerSize_, RecordSize());
}

int64_t SampleDecoder::RecordPosition(int64_t n) const {
  return int64_t{headerSize_} + (n - 1) * RecordSize();
}

template <class Record>
void SampleDecoder::DecodeKind(const std::byte* records, int64_t first, int64_t count,
                               int64_t* ticks, double* raw, double* value,
                               SampleStatus* status) const {
  constexpr bool kEvent =
      std::is_same_v<Record, EventSample12> || std::is_same_v<Record, EventSample16>;
  constexpr bool kInteger =
      std::is_same_v<Record, int16_t> || std::is_same_v<Record, EventSample12>;
  // The record of sample first + i, and its stored value. Each array is
  // filled in a loop of its own: plain loops over a block the cache holds,
  // without a test per sample of which arrays are wanted.
  const auto recordAt = [records](int64_t i) {
    Record record;
    std::memcpy(&record, records + i * static_cast<int64_t>(sizeof(Record)), sizeof(Record));
    return record;
  };
  const auto storedAt = [&recordAt](int64_t i) {
    if constexpr (kEvent) {
      return recordAt(i).Value;
    } else {
      return recordAt(i);
    }
  };
  if (ticks) {
    if constexpr (std::is_same_v<Record, EventSample12>) {
      for (int64_t i = 0; i < count; ++i) ticks[i] = EventTicks(recordAt(i));
    } else if constexpr (std::is_same_v<Record, EventSample16>) {
      for (int64_t i = 0; i < count; ++i) ticks[i] = recordAt(i).Ticks;
    } else if (count > 0) {
      // A periodic time grows by one period per sample: checking both ends
      // of the block for overflow covers every sample between them, and the
      // offset of any sample in the block (first >= 1) is at most that of
      // the last.
      const int64_t firstTicks = PeriodicTicks(startTicks_, first, periodMillis_);
      PeriodicTicks(startTicks_, first + count - 1, periodMillis_);
      const int64_t step = int64_t{periodMillis_} * kTicksPerMilli;
      for (int64_t i = 0; i < count; ++i) ticks[i] = firstTicks + i * step;
    }
  }
  if (raw) {
    for (int64_t i = 0; i < count; ++i) raw[i] = static_cast<double>(storedAt(i));
  }
  if (value) {
    if (kInteger && scaled_) {
      for (int64_t i = 0; i < count; ++i) {
        const auto stored = storedAt(i);
        const double scaled = ScaleRawValue(static_cast<double>(stored), engZero_, engFull_);
        value[i] = StoredStatus(stored) != SampleStatus::Ok ? kNaN : scaled;
      }
    } else {
      for (int64_t i = 0; i < count; ++i) {
        const auto stored = storedAt(i);
        value[i] = StoredStatus(stored) != SampleStatus::Ok ? kNaN : static_cast<double>(stored);
      }
    }
  }
  if (status) {
    // Samples numbered above the limit are uninitialized, whatever they hold.
    const int64_t stored = std::clamp<int64_t>(limit_ - first + 1, 0, count);
    for (int64_t i = 0; i < stored; ++i) status[i] = StoredStatus(storedAt(i));
    std::fill(status + stored, status + count, SampleStatus::Uninitialized);
  }
}

void SampleDecoder::Decode(const std::byte* records, int64_t first, int64_t count, int64_t* ticks,
                           double* raw, double* value, SampleStatus* status) const {
  if (first < 1 || count < 0) RaiseError(kErrSubscript);
  switch (kind_) {
    case RecordKind::Periodic2:
      return DecodeKind<int16_t>(records, first, count, ticks, raw, value, status);
    case RecordKind::Periodic8:
      return DecodeKind<double>(records, first, count, ticks, raw, value, status);
    case RecordKind::Event12:
      return DecodeKind<EventSample12>(records, first, count, ticks, raw, value, status);
    case RecordKind::Event16:
      return DecodeKind<EventSample16>(records, first, count, ticks, raw, value, status);
    case RecordKind::None:
      break;
  }
}

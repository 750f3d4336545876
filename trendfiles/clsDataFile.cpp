#include "clsDataFile.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

#include "DateTimeTools.h"
#include "MessageBoxes.h"
#include "StringTools.h"
#include "TrendError.h"

// Records are read straight into the blocks, so the host must share the
// files' little-endian byte order.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(int16_t) == 2 && sizeof(double) == 8);

namespace {

bool WideVersion(int32_t v) { return v == 4 || v == 6; }
bool NarrowVersion(int32_t v) { return (v >= 0 && v <= 3) || v == 5; }
constexpr int32_t kEventHistory = 4;
constexpr int32_t kPeriodicHistory = 0;

// Ticks of a 12-byte event record. Done in 64 bits, where no pair of 32-bit
// inputs can overflow: the static_assert evaluates the extremes at compile
// time, which would not compile if any step overflowed.
constexpr int64_t EventTicks(int32_t seconds, int32_t millis) {
  return ((int64_t{seconds} + kSeconds1601To1970) * kMillisPerSecond + millis) * kTicksPerMilli;
}
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
static_assert(EventTicks(kMin32, kMin32) < EventTicks(kMax32, kMax32));

template <class T>
const SampleBlock<T>& Need(const std::shared_ptr<const SampleBlock<T>>& block) {
  if (!block) RaiseError(kErrSubscript);
  return *block;
}

// A new block for samples first..first+count-1, filled from `position` with
// one read of the part of the range that lies inside the file.
template <class T>
std::shared_ptr<const SampleBlock<T>> ReadBlock(BinaryFile& file, int32_t position, int32_t first,
                                                int64_t count) {
  std::shared_ptr<SampleBlock<T>> block;
  try {
    block = std::make_shared<SampleBlock<T>>(first, static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    RaiseError(kErrOutOfMemory);
  }
  const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
  const int64_t inFile = std::clamp<int64_t>(file.Length() - position, 0, bytes);
  file.ReadAt(position, block->Data(), static_cast<std::size_t>(inFile));
  return block;
}

}  // namespace

clsDataFile::clsDataFile() : header_(std::make_shared<clsDataHeader>()) {}

void clsDataFile::Load(BinaryFile& FileNo) {
  header_ = std::make_shared<clsDataHeader>();
  header_->Load(FileNo);
}

int32_t clsDataFile::SampleSize() const {
  const int32_t v = header_->Version;
  const bool event = header_->HistoryType == kEventHistory;
  if (WideVersion(v)) return event ? 16 : 8;
  if (NarrowVersion(v)) return event ? 12 : 2;
  MsgBox("Unknown trend version (" + IntegerText(v) + ").", MsgButtons::Ok, MsgIcon::None);
  return 0;
}

SampleBlockResult clsDataFile::GetSamples(BinaryFile& FileNo, int32_t StartSampleNo,
                                          int32_t EndSampleNo) {
  const int32_t size = SampleSize();
  const int64_t position =
      int64_t{header_->HeaderSize} + (int64_t{StartSampleNo} - 1) * int64_t{size};
  if (position < std::numeric_limits<int32_t>::min() ||
      position > std::numeric_limits<int32_t>::max()) {
    RaiseError(kErrOverflow);
  }
  if (size != 2 && size != 8 && size != 12 && size != 16) {
    MsgBox("Invalid trend type:" + IntegerText(header_->HistoryType), MsgButtons::Ok,
           MsgIcon::None);
    return {};
  }
  if (StartSampleNo > EndSampleNo || StartSampleNo < 1) RaiseError(kErrSubscript);

  const int64_t count = int64_t{EndSampleNo} - StartSampleNo + 1;
  const auto pos = static_cast<int32_t>(position);
  switch (size) {
    case 2:
      samples2_ = ReadBlock<int16_t>(FileNo, pos, StartSampleNo, count);
      return samples2_;
    case 8:
      samples8_ = ReadBlock<double>(FileNo, pos, StartSampleNo, count);
      return samples8_;
    case 12:
      events12_ = ReadBlock<EventSample12>(FileNo, pos, StartSampleNo, count);
      return {};
    default:
      events16_ = ReadBlock<EventSample16>(FileNo, pos, StartSampleNo, count);
      return {};
  }
}

SampleValueT clsDataFile::SampleValue(int32_t SampleNo) const {
  const int32_t v = header_->Version;
  const int32_t type = header_->HistoryType;
  if (type == kPeriodicHistory) {
    if (WideVersion(v)) return Need(samples8_).At(SampleNo);
    if (NarrowVersion(v)) return Need(samples2_).At(SampleNo);
  } else if (type == kEventHistory) {
    if (WideVersion(v)) return Need(events16_).At(SampleNo).Value;
    if (NarrowVersion(v)) return Need(events12_).At(SampleNo).Value;
  }
  return {};
}

int64_t clsDataFile::SampleTime(int32_t SampleNo) const {
  if (header_->HistoryType != kEventHistory) return 0;
  const int32_t v = header_->Version;
  if (WideVersion(v)) return Need(events16_).At(SampleNo).Ticks;
  if (NarrowVersion(v)) {
    const EventSample12& r = Need(events12_).At(SampleNo);
    return EventTicks(r.Seconds, r.Millis);
  }
  return 0;
}

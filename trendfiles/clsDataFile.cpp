/*
 * Reads runs of sample records from an open trend data file and answers for single samples by
 * number. Load takes the header, whose version and history type fix the record size; GetSamples
 * turns sample numbers into a byte position and fills a fresh block of the matching record type;
 * SampleValue and SampleTime then look into the last block of that type. So Load comes first, then
 * GetSamples, and a lookup outside the block raises error 9.
 */
#include "clsDataFile.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

#include "DateTimeTools.h"
#include "MessageSink.h"
#include "StringTools.h"
#include "TrendError.h"

// Records are read straight into the blocks, so the host must share the
// files' little-endian byte order.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(int16_t) == 2 && sizeof(double) == 8);

namespace {

template <class T>
const SampleBlock<T>& Need(const std::shared_ptr<const SampleBlock<T>>& block) {
  // A null block means no read of this record type has happened yet; it is reported like an index
  // out of range.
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
  // A position past the end gives a negative length, clamped to 0. For 100 bytes wanted at 950 of
  // a 1,000-byte file, 50 are read and the rest of the block keeps its zeros.
  const int64_t inFile = std::clamp<int64_t>(file.Length() - position, 0, bytes);
  file.ReadAt(position, block->Data(), static_cast<std::size_t>(inFile));
  return block;
}

}  // namespace

clsDataFile::clsDataFile() : header_(std::make_shared<clsDataHeader>()) {}

void clsDataFile::Load(BinaryFile& FileNo, MessageSink& messages) {
  // A new object, so a copy of the header pointer taken earlier keeps the old values.
  header_ = std::make_shared<clsDataHeader>();
  header_->Load(FileNo, messages);
}

int32_t clsDataFile::RecordSize() const {
  const bool event = header_->HistoryType == kEventHistory;
  return RecordSizeOf(RecordKindOf(header_->Version, event ? kEventHistory : kPeriodicHistory));
}

int32_t clsDataFile::SampleSize(MessageSink& messages) const {
  const int32_t size = RecordSize();
  if (size == 0) {
    MsgBox(messages, "Unknown trend version (" + IntegerText(header_->Version) + ").",
           MsgButtons::Ok, MsgIcon::None);
  }
  return size;
}

SampleBlockResult clsDataFile::GetSamples(BinaryFile& FileNo, int32_t StartSampleNo,
                                          int32_t EndSampleNo, MessageSink& messages) {
  const int32_t size = SampleSize(messages);
  // Sample numbers start at 1: with a 224-byte header and 2-byte records, sample 101 lies at 224 +
  // 100 * 2 = 424. The 64-bit terms keep the product from overflowing before the range test.
  const int64_t position =
      int64_t{header_->HeaderSize} + (int64_t{StartSampleNo} - 1) * int64_t{size};
  if (position < std::numeric_limits<int32_t>::min() ||
      position > std::numeric_limits<int32_t>::max()) {
    RaiseError(kErrOverflow);
  }
  // An unknown version has size 0 and ends here, after SampleSize's own message and before the
  // sample range is checked.
  if (size != 2 && size != 8 && size != 12 && size != 16) {
    MsgBox(messages, "Invalid trend type:" + IntegerText(header_->HistoryType), MsgButtons::Ok,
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
      // Event blocks are not returned; callers reach them through Events12, Events16, SampleValue
      // or SampleTime.
      events12_ = ReadBlock<EventSample12>(FileNo, pos, StartSampleNo, count);
      return {};
    default:
      events16_ = ReadBlock<EventSample16>(FileNo, pos, StartSampleNo, count);
      return {};
  }
}

SampleValueT clsDataFile::SampleValue(int32_t SampleNo) const {
  switch (RecordKindOf(*header_)) {
    case RecordKind::Periodic2:
      return Need(samples2_).At(SampleNo);
    case RecordKind::Periodic8:
      return Need(samples8_).At(SampleNo);
    case RecordKind::Event12:
      return Need(events12_).At(SampleNo).Value;
    case RecordKind::Event16:
      return Need(events16_).At(SampleNo).Value;
    case RecordKind::None:
      break;
  }
  return {};
}

int64_t clsDataFile::SampleTime(int32_t SampleNo) const {
  switch (RecordKindOf(*header_)) {
    case RecordKind::Event12:
      return EventTicks(Need(events12_).At(SampleNo));
    case RecordKind::Event16:
      return Need(events16_).At(SampleNo).Ticks;
    default:
      return 0;
  }
}

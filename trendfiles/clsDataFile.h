#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <variant>
#include <vector>

#include "BinaryFile.h"
#include "RecordKind.h"
#include "TrendError.h"
#include "clsDataHeader.h"

// One sample's value: empty, a 16-bit integer (2-byte periodic), a 32-bit
// integer (12-byte event) or a 64-bit float (8-byte periodic, 16-byte event).
using SampleValueT = std::variant<std::monostate, int16_t, int32_t, double>;

// A block of sample records indexed by sample number, First() to Last().
// An index outside it raises error 9. The records start zeroed; their memory
// comes from calloc, so the zero pages of a block larger than the file behind
// it cost nothing until they are touched. A failed allocation throws
// std::bad_alloc.
template <class T>
class SampleBlock {
  static_assert(std::is_trivially_copyable_v<T>, "records are filled byte for byte");

 public:
  SampleBlock(int32_t first, std::size_t count)
      : first_(first), count_(count), items_(Allocate(count)) {}

  int32_t First() const { return first_; }
  int32_t Last() const { return static_cast<int32_t>(first_ + static_cast<int64_t>(count_) - 1); }
  std::size_t Count() const { return count_; }
  bool Contains(int32_t n) const {
    return n >= first_ && static_cast<int64_t>(n) - first_ < static_cast<int64_t>(count_);
  }
  const T& At(int32_t n) const {
    if (!Contains(n)) RaiseError(kErrSubscript);
    return items_.get()[static_cast<int64_t>(n) - first_];
  }
  const T* Data() const { return items_.get(); }
  T* Data() { return items_.get(); }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  static std::unique_ptr<T, Free> Allocate(std::size_t count) {
    void* p = std::calloc(count == 0 ? 1 : count, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return std::unique_ptr<T, Free>(static_cast<T*>(p));
  }

  int32_t first_;
  std::size_t count_;
  std::unique_ptr<T, Free> items_;
};

// What GetSamples returns: nothing (event records, or an unknown record size),
// or the block of 16-bit values or of 64-bit floats just read. A returned
// block never changes afterwards: a later GetSamples makes a new one.
using SampleBlockResult = std::variant<std::monostate, std::shared_ptr<const SampleBlock<int16_t>>,
                                       std::shared_ptr<const SampleBlock<double>>>;

// One opened trend data file: its header and the samples last read from it.
class clsDataFile {
 public:
  clsDataFile();

  // Makes a new header and loads it from the open file.
  void Load(BinaryFile& FileNo, MessageSink& messages);
  // The header: read-only through a const data file.
  std::shared_ptr<const clsDataHeader> header() const { return header_; }
  const std::shared_ptr<clsDataHeader>& header() { return header_; }

  // Bytes per sample record: 2, 8, 12 or 16 (any history type but events
  // reads periodic records); 0 for an unknown version.
  int32_t RecordSize() const;
  // RecordSize, after showing a message for an unknown version.
  int32_t SampleSize(MessageSink& messages) const;

  // Reads samples StartSampleNo..EndSampleNo (1 <= Start <= End) with one read
  // of the bytes the file holds; records beyond its end read as zero. Raises 6
  // when the read position leaves 32 bits, 9 for an empty range or a start
  // below 1, 7 when the block cannot be allocated.
  // An unknown record size is shown as a message and reads nothing.
  SampleBlockResult GetSamples(BinaryFile& FileNo, int32_t StartSampleNo, int32_t EndSampleNo,
                               MessageSink& messages);

  SampleValueT SampleValue(int32_t SampleNo) const;
  // Ticks of an event sample; 0 for a periodic one.
  int64_t SampleTime(int32_t SampleNo) const;

  // The blocks as last read (null until the first read of their record size).
  const std::shared_ptr<const SampleBlock<int16_t>>& Samples2() const { return samples2_; }
  const std::shared_ptr<const SampleBlock<double>>& Samples8() const { return samples8_; }
  const std::shared_ptr<const SampleBlock<EventSample12>>& Events12() const { return events12_; }
  const std::shared_ptr<const SampleBlock<EventSample16>>& Events16() const { return events16_; }

 private:
  std::shared_ptr<clsDataHeader> header_;
  std::shared_ptr<const SampleBlock<int16_t>> samples2_;
  std::shared_ptr<const SampleBlock<double>> samples8_;
  std::shared_ptr<const SampleBlock<EventSample12>> events12_;
  std::shared_ptr<const SampleBlock<EventSample16>> events16_;
};

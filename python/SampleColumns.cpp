#include "SampleColumns.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "BinaryFile.h"
#include "DateTimeTools.h"
#include "ListSamples.h"
#include "PythonErrors.h"
#include "clsDataFile.h"

static_assert(sizeof(SampleStatus) == 1 &&
                  std::is_same_v<std::underlying_type_t<SampleStatus>, uint8_t>,
              "the status column takes the decoder's statuses byte for byte");

namespace {

constexpr int64_t kNaT = std::numeric_limits<int64_t>::min();

// The listing's message for a data file whose history type has no records.
[[noreturn]] void RefuseHistoryType(const clsDataHeader& header) {
  throw ListingError(kErrInvalidCall, UnknownHistoryTypeText(header.HistoryType));
}

int64_t TimeOfTicks(int64_t ticks) {
  int64_t since1970 = 0;
  int64_t nanos = 0;
  if (__builtin_sub_overflow(ticks, kTicks1601To1970, &since1970) ||
      __builtin_mul_overflow(since1970, int64_t{100}, &nanos)) {
    return kNaT;
  }
  return nanos;
}

// The columns the decoder does not fill, for n rows from `row`: the sample
// numbers, the times, the file index, NaN values for samples that are not ok,
// and integer raw values from the decoder's doubles (exact: a 16/32-bit
// record's raw value is that integer). One pass, while the rows are in cache.
template <class Raw>
void FinishRows(const ColumnPointers& out, int64_t row, int64_t n, int64_t first, int16_t index,
                const double* decodedRaw) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int64_t i = 0; i < n; ++i) {
    const int64_t r = row + i;
    out.sample[r] = first + i;
    out.time[r] = TimeOfTicks(out.ticks[r]);
    if (out.status[r] != 0) out.value[r] = nan;
    out.file[r] = index;
    if constexpr (!std::is_same_v<Raw, double>)
      static_cast<Raw*>(out.raw)[r] = static_cast<Raw>(decodedRaw[i]);
  }
}

void FillFile(const DataFilePlan& plan, RawType rawType, const ColumnPointers& out,
              std::byte* records, double* scratch) {
  BinaryFile file(plan.file.path, plan.identity);
  const int32_t size = plan.decoder.RecordSize();
  for (int64_t done = 0; done < plan.count;) {
    const int64_t n = std::min(kReadSamples, plan.count - done);
    const int64_t first = done + 1;
    const int64_t row = plan.row + done;
    file.ReadAt(plan.decoder.RecordPosition(first), records, static_cast<std::size_t>(n * size));
    double* raw = rawType == RawType::Float64 ? static_cast<double*>(out.raw) + row : scratch;
    auto* status = reinterpret_cast<SampleStatus*>(out.status + row);
    plan.decoder.Decode(records, first, n, out.ticks + row, raw, out.value + row, status);
    switch (rawType) {
      case RawType::Int16:
        FinishRows<int16_t>(out, row, n, first, plan.file.index, raw);
        break;
      case RawType::Int32:
        FinishRows<int32_t>(out, row, n, first, plan.file.index, raw);
        break;
      case RawType::Float64:
        FinishRows<double>(out, row, n, first, plan.file.index, raw);
        break;
    }
    done += n;
  }
}

}  // namespace

RawType RawTypeOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::Periodic2:
      return RawType::Int16;
    case RecordKind::Event12:
      return RawType::Int32;
    default:
      return RawType::Float64;
  }
}

RawType CommonRawType(RawType a, RawType b) { return a == b ? a : RawType::Float64; }

ColumnsPlan PlanColumns(const std::vector<TrendDataFile>& files) {
  ColumnsPlan plan;
  for (std::size_t i = 0; i < files.size(); ++i) {
    clsDataFile data;
    std::vector<std::string> shown;
    FileIdentity identity;
    {
      MessageCollector collector(shown);
      BinaryFile file(files[i].path);
      data.Load(file);
      identity = file.Identity();
    }
    // The one message loading shows is about an unknown version; the header
    // then holds nothing of the file, and its samples are not decoded (error
    // 6, as for the decoder's unknown version).
    if (!shown.empty()) throw ListingError(kErrOverflow, shown.front());
    if (RecordKindOf(*data.header()) == RecordKind::None) RefuseHistoryType(*data.header());
    SampleDecoder decoder(*data.header());
    const int64_t count = decoder.SampleCount(data.header()->FileSize);
    const RawType raw = RawTypeOf(decoder.Kind());
    plan.raw = i == 0 ? raw : CommonRawType(plan.raw, raw);
    plan.files.push_back({files[i], decoder, count, plan.rows, identity});
    plan.rows += count;
  }
  return plan;
}

void FillColumns(const ColumnsPlan& plan, const ColumnPointers& out) {
  if (plan.files.empty()) return;
  // One read's records and, for integer columns, its raw values as doubles.
  constexpr int64_t kLargestRecord = RecordSizeOf(RecordKind::Event16);
  auto records =
      std::make_unique<std::byte[]>(static_cast<std::size_t>(kReadSamples * kLargestRecord));
  std::unique_ptr<double[]> scratch;
  if (plan.raw != RawType::Float64) scratch = std::make_unique<double[]>(kReadSamples);
  for (const DataFilePlan& file : plan.files)
    FillFile(file, plan.raw, out, records.get(), scratch.get());
}

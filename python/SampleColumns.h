#pragma once

// The per-sample columns of a trend's data files, decoded by the shared
// SampleDecoder from bounded reads of each file, on several threads.

#include <cstdint>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "DataFileProblems.h"
#include "RecordRange.h"
#include "SampleDecoder.h"
#include "TrendFileOpening.h"
#include "clsDataHeader.h"

// What the raw column holds: the stored 16-bit or 32-bit integers, or doubles
// (8-byte and 16-byte records, and data files of different record widths).
enum class RawType : uint8_t { Int16, Int32, Float64 };

struct DataFilePlan {
  TrendDataFile file;
  clsDataHeader header;
  SampleDecoder decoder;
  int64_t count;          // samples in the file, as the listing counts them
  int64_t first = 1;      // the first sample taken
  int64_t taken = 0;      // samples taken from `first` on
  int64_t row = 0;        // the row of sample `first` in the columns
  FileIdentity identity;  // the file as it was planned; read only while it stays so
  // The samples taken hold some outside `ColumnsPlan::range` (events out of
  // time order): only those whose time it contains are kept.
  bool filter = false;
};

struct ColumnsPlan {
  std::vector<DataFilePlan> files;
  int64_t rows = 0;
  RawType raw = RawType::Float64;
  TickRange range;  // the times asked for
};

// The raw type of one record kind, and of columns joining two of them.
RawType RawTypeOf(RecordKind kind);
RawType CommonRawType(RawType a, RawType b);

// Loads the header of every data file and sizes the columns to take every
// sample. A data file that cannot be read (gone, refused, an unknown version
// or history type, a header the decoder refuses) raises a ListingError naming
// it, unless `problems` is given: the file is then left out and described
// there, as is a file that is cut short (whose samples are still taken).
ColumnsPlan PlanColumns(const std::vector<TrendDataFile>& files,
                        std::vector<DataFileProblem>* problems = nullptr);

// Sets the row of every file from the samples taken before it.
void NumberRows(ColumnsPlan& plan);
// The plan cut to the samples whose time lies in `range` (LocateRecords).
ColumnsPlan PlanWithin(const ColumnsPlan& plan, const TickRange& range);
// The plan cut to the samples numbered first to end - 1 in each file.
ColumnsPlan PlanNumbered(const ColumnsPlan& plan, int64_t first, int64_t end);
// Whether the times of a planned file never decrease in sample order.
bool InTimeOrder(const DataFilePlan& file);
// True when rows [rowBegin, rowEnd) hold samples the range leaves out.
bool NeedsFilter(const ColumnsPlan& plan, int64_t rowBegin, int64_t rowEnd);

// The columns that can be asked for, as bits.
enum ColumnBit : uint8_t {
  kColumnSample = 1,
  kColumnTicks = 2,
  kColumnTime = 4,
  kColumnRaw = 8,
  kColumnValue = 16,
  kColumnStatus = 32,
  kColumnFile = 64,
};

// Where the columns go, each with room for the rows asked for; null for a
// column not asked for. time is in nanoseconds since 1970 (numpy's
// datetime64[ns]), INT64_MIN (NaT) where that leaves 64 bits; raw is int16_t,
// int32_t or double as plan.raw says; value is NaN unless status is Ok.
struct ColumnPointers {
  int64_t* sample = nullptr;
  int64_t* ticks = nullptr;
  int64_t* time = nullptr;
  void* raw = nullptr;
  double* value = nullptr;
  uint8_t* status = nullptr;
  int16_t* file = nullptr;
};

// Fills rows [rowBegin, rowEnd) of the plan's columns into `out` (its row 0
// is rowBegin), reading each file in pieces of at most kReadSamples records on
// up to `threads` threads. Uses no state shared with other calls: the Python
// module runs it without the interpreter lock. A failure raises a
// ListingError naming its file.
void FillColumns(const ColumnsPlan& plan, int64_t rowBegin, int64_t rowEnd,
                 const ColumnPointers& out, int32_t threads);

inline constexpr int64_t kReadSamples = int64_t{1} << 12;

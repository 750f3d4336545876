#pragma once

// The per-sample columns of a trend's data files, decoded by the shared
// SampleDecoder from bounded reads of each file.

#include <cstdint>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "SampleDecoder.h"
#include "TrendSource.h"

// What the raw column holds: the stored 16-bit or 32-bit integers, or doubles
// (8-byte and 16-byte records, and data files of different record widths).
enum class RawType : uint8_t { Int16, Int32, Float64 };

struct DataFilePlan {
  TrendDataFile file;
  SampleDecoder decoder;
  int64_t count;          // samples, as the listing counts them
  int64_t row;            // the row of its first sample in the columns
  FileIdentity identity;  // the file as it was planned; read only while it stays so
};

struct ColumnsPlan {
  std::vector<DataFilePlan> files;
  int64_t rows = 0;
  RawType raw = RawType::Float64;
};

// The raw type of one record kind, and of columns joining two of them.
RawType RawTypeOf(RecordKind kind);
RawType CommonRawType(RawType a, RawType b);

// Loads the header of every data file and sizes the columns. A data file of an
// unknown version or history type raises a ListingError with the message the
// reader or the listing shows for it.
ColumnsPlan PlanColumns(const std::vector<TrendDataFile>& files);

// Where the columns go, each with room for plan.rows values. time is in
// nanoseconds since 1970 (numpy's datetime64[ns]), INT64_MIN (NaT) where that
// leaves 64 bits; raw is int16_t, int32_t or double as plan.raw says; value is
// NaN unless status is Ok.
struct ColumnPointers {
  int64_t* sample;
  int64_t* ticks;
  int64_t* time;
  void* raw;
  double* value;
  uint8_t* status;
  int16_t* file;
};

// Reads each data file once, at most kReadSamples records at a time, and
// fills the columns. Uses no state shared with other calls: the Python
// module runs it without the interpreter lock.
void FillColumns(const ColumnsPlan& plan, const ColumnPointers& out);

inline constexpr int64_t kReadSamples = int64_t{1} << 14;

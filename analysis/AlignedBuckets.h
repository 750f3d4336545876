#pragma once

// Several trends on one time axis: buckets [t, t + interval) with t a
// multiple of the interval since 1970-01-01T00:00:00Z, and in each bucket the
// aggregates of every input's samples with status ok. The inputs are read a
// window of buckets at a time, each window's records found by the record
// locator, so the memory taken is bounded whatever the inputs' size.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MessageSink.h"
#include "RecordRange.h"

enum class SampleStatus : uint8_t;

enum class AlignAggregate : uint8_t { Mean, Min, Max, First, Last, Count };

// "mean", "min", ...
std::string_view AggregateName(AlignAggregate aggregate);

// The ticks of an interval: a number with "s", "min", "h" or "d" ("60s",
// "15min", "1.5h", "1d") or a plain number of seconds, at least one tick;
// nothing when the text is none.
std::optional<int64_t> ParseAlignInterval(std::string_view text);
// A comma-separated list of aggregate names in the order given; nothing when
// it is empty or names one that is none (or one twice).
std::optional<std::vector<AlignAggregate>> ParseAlignAggregates(std::string_view text);

// The aggregates of one input's ok samples in one bucket. Non-finite values
// count and may be first or last, but stay out of the mean, least and
// greatest.
struct AlignedCell {
  int64_t count = 0;
  int64_t finite = 0;
  double sum = 0;
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  int64_t firstTicks = std::numeric_limits<int64_t>::max();
  int64_t lastTicks = std::numeric_limits<int64_t>::min();
  double firstValue = 0;
  double lastValue = 0;

  // Takes in a sample that follows the bucket's others in file order: of
  // equal times the first is the earlier in file order, the last the later.
  void Add(int64_t ticks, double value) {
    ++count;
    if (ticks < firstTicks) {
      firstTicks = ticks;
      firstValue = value;
    }
    if (ticks >= lastTicks) {
      lastTicks = ticks;
      lastValue = value;
    }
    if (!std::isfinite(value)) return;
    ++finite;
    sum += value;
    min = value < min ? value : min;
    max = value > max ? value : max;
  }
};

inline constexpr int64_t kMaxAlignedRows = 10'000'000;
// Buckets aggregated at a time are held to this many cells of all inputs.
inline constexpr int64_t kAlignedWindowCells = 1 << 19;

class AlignedTable {
 public:
  // Opens the inputs (history files or data files) and finds the rows: from
  // the bucket of range.From (or of the earliest ok sample of all inputs) to
  // that of the last tick before range.To (or of the latest ok sample); none
  // when there is no such sample and a side is open. Raises the trend errors
  // of reading the files, an unknown history type as UnlistableTrendError;
  // the readers' messages go to `messages`.
  AlignedTable(const std::vector<std::string>& inputs, int64_t interval, const TickRange& range,
               MessageSink& messages);
  ~AlignedTable();
  AlignedTable(const AlignedTable&) = delete;
  AlignedTable& operator=(const AlignedTable&) = delete;

  std::size_t Inputs() const;
  int64_t Rows() const { return rows_; }
  // The start of row r's bucket (ticks).
  int64_t RowTicks(int64_t r) const;
  // The aggregates of rows first .. first + n - 1: cells[(r - first) *
  // Inputs() + i] for input i, in the order the inputs were given. The
  // inputs are read on up to the cores available, one thread per run of
  // inputs; the cells are the same whatever their number.
  void Aggregate(int64_t first, int64_t n, std::vector<AlignedCell>& cells) const;

 private:
  struct DataFile;
  struct Input;
  void FindRows();
  void AggregateInput(std::size_t i, int64_t first, const TickRange& window, int64_t windowBucket,
                      std::vector<AlignedCell>& cells) const;
  void AddInOrder(const int64_t* ticks, const double* value, const SampleStatus* status,
                  int64_t count, int64_t first, int64_t windowBucket, AlignedCell* column,
                  std::size_t width) const;

  std::vector<Input> inputs_;
  int64_t interval_;
  TickRange range_;
  int64_t firstBucket_ = 0;  // of row 0, counted from 1970
  int64_t rows_ = 0;
};

// The column names of the inputs: each file's name without its extension,
// the path as given where two inputs share a name.
std::vector<std::string> AlignedInputNames(const std::vector<std::string>& inputs);

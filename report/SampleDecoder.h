#pragma once

// One sample decoder: what the sample line of sample n says, as numbers. The
// listing shows these numbers as text; the chart, the per-sample arrays and
// other exports take them from here. Qt-free, and nothing is allocated per
// sample: records are decoded a block at a time into arrays.

#include <cstddef>
#include <cstdint>

#include "RecordKind.h"
#include "SampleValues.h"

class clsDataHeader;

class SampleDecoder {
 public:
  // Takes what it needs from a loaded header: the record kind, the scaling,
  // the limit above which samples are uninitialized (FilePointer, or for
  // events EndEvNo - StartEvNo), the start time and the period. Raises as the
  // listing does, without showing a message box: 6 for an unknown version
  // (the listing finds no record size) or a period out of range, 5 or 6 for
  // event numbers that are not numbers or out of range; 5 for an unknown
  // history type (where the listing stops with a message).
  explicit SampleDecoder(const clsDataHeader& header);

  RecordKind Kind() const { return kind_; }
  int32_t RecordSize() const { return RecordSizeOf(kind_); }
  // Samples numbered above this are uninitialized.
  int64_t Limit() const { return limit_; }
  // Of a periodic file: the time of sample 1 and the period in milliseconds.
  int64_t StartTicks() const { return startTicks_; }
  int32_t PeriodMillis() const { return periodMillis_; }
  // The number of samples in a file of fileSize bytes (SampleCountOf).
  int64_t SampleCount(int64_t fileSize) const;
  // Where the record of sample n (1-based) starts in the file. A read there
  // with BinaryFile::ReadAt zero-fills what lies past the file's end, as the
  // listing reads it.
  int64_t RecordPosition(int64_t n) const;

  // The engineering value of a stored 2-byte or 12-byte value that is a
  // value, as Decode gives it; and the sum of n such values whose raw sum is
  // rawSum (ScaledSum).
  double ValueOfRaw(double raw) const {
    return scaled_ ? ScaleWithShare(raw, rawShare_, engZero_) : raw;
  }
  double SumOfRaw(double rawSum, int64_t n) const {
    return scaled_ ? ScaledSum(rawSum, n, engZero_, engFull_) : rawSum;
  }
  // Whether ValueOfRaw scales, and with which ends (ScaleRawValue): for loops
  // over many values that apply the scaling themselves.
  bool Scaled() const { return scaled_; }
  double EngZero() const { return engZero_; }
  double EngFull() const { return engFull_; }

  // Decodes `count` consecutive records of sample numbers first (>= 1, else
  // 9), first + 1, ... from `records` (count * RecordSize() bytes as read from the file) into
  // the arrays, each with room for count; any may be null when not wanted.
  //   ticks:  100 ns units since 1601-01-01 UTC, exactly the time the sample
  //           line shows (raises 6 when a periodic time leaves 64 bits);
  //   raw:    the stored value (exact: int16, int32 or the stored double);
  //   value:  the engineering value: 2-byte and 12-byte values scaled as the
  //           line scales them (IsScaled), raw otherwise; 8-byte and 16-byte values as stored; NaN
  //           for an NA or GATED sample;
  //   status: Uninitialized for a sample numbered above Limit() (it wins),
  //           else StoredStatus of the stored value: NA / Gated for the
  //           marked values, else Ok. A mark in the units ("<NA>" as the
  //           units text) marks every scaled line of the listing and the
  //           viewer-format CSV, but not the value: it is Ok here.
  void Decode(const std::byte* records, int64_t first, int64_t count, int64_t* ticks, double* raw,
              double* value, SampleStatus* status) const;

 private:
  template <class Record>
  void DecodeKind(const std::byte* records, int64_t first, int64_t count, int64_t* ticks,
                  double* raw, double* value, SampleStatus* status) const;

  RecordKind kind_ = RecordKind::None;
  double engZero_ = 0;
  double engFull_ = 0;
  double rawShare_ = 0;  // RawShare of the two, worked out once
  bool scaled_ = false;
  int64_t limit_ = 0;
  int64_t startTicks_ = 0;
  int32_t periodMillis_ = 0;
  int32_t headerSize_ = 0;
};

// Half to even into 32 bits; 6 when the value is not a number or does not fit.
int32_t RoundToInt32(double x);

// The limit of a loaded header: FilePointer for a periodic trend; for an
// event trend EndEvNo - StartEvNo (event numbers that are not numbers raise
// 5, beyond the range of a double or a difference beyond 32 bits 6).
int32_t SampleLimitOf(const clsDataHeader& header);

// The period of a loaded header in whole milliseconds (6 when out of range).
int32_t PeriodMillisOf(const clsDataHeader& header);

// start + (n - 1) x periodMillis x 10,000 in 64-bit arithmetic; 6 when it
// leaves it.
int64_t PeriodicTicks(int64_t start, int64_t n, int32_t periodMillis);
// The same into ticks, or false where PeriodicTicks raises.
bool PeriodicTicksFit(int64_t start, int64_t n, int32_t periodMillis, int64_t& ticks);

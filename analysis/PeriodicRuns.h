#pragma once

// The samples of periodic records taken into a bucket straight from the
// records, for the envelope's leaves that straddle a bucket bound: the same
// result, to the bit, as decoding them (SampleDecoder::Decode) and adding them
// one after the other (BucketStats::AddSample), at a fraction of the work.

#include <cstddef>
#include <cstdint>

#include "BucketStats.h"
#include "SampleDecoder.h"

// Records j0 <= j < j1 of a block of 2-byte or 8-byte periodic records, none
// of them uninitialized, whose ticks are t0 + j * step.
struct PeriodicRun {
  const std::byte* records;
  int64_t j0, j1;
  int64_t t0, step;
};

// Adds the run's samples to bucket, in file order, as AddSample would.
void AddPeriodicRun(const SampleDecoder& decoder, const PeriodicRun& run, BucketStats& bucket);

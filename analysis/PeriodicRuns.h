#pragma once

// The samples of periodic records taken into a bucket straight from the
// records, for the envelope's leaves that straddle a bucket bound: the same
// result, to the bit, as decoding them (SampleDecoder::Decode) and adding them
// one after the other (BucketStats::AddSample), at a fraction of the work.

#include <cstddef>
#include <cstdint>

#include "BucketStats.h"
#include "LeafReduction.h"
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

// Whether TwoByteRunStats may stand for AddPeriodicRun on this decoder's
// records (the sum aside): 2-byte periodic records, every stored value of
// which has a finite value, so that none of status ok counts as non-finite,
// and other stored values other values, so that equal values are the same
// to the bit.
bool TwoByteRunsScaled(const SampleDecoder& decoder);

// The counts, least, greatest and sum of samples whose stored 2-byte values
// ReduceTwoByteValues reduced to raw, the scaling applied once to each: it is
// monotone, so the least stored value gives the least value or, where the
// scaling falls, the greatest. The first and last values are left to the caller.
BucketStats ScaledTwoByteStats(const SampleDecoder& decoder, const RawLeafStats& raw,
                               int64_t samples);

// The run's samples as one bucket, from its stored values reduced many at a
// time (ReduceTwoByteValues) and scaled once: the numbers AddPeriodicRun adds
// to a bucket, but for the sum, which is the stored values' sum scaled once
// (as the summary's nodes take theirs), not the values' sum in file order.
BucketStats TwoByteRunStats(const SampleDecoder& decoder, const PeriodicRun& run);

#pragma once

// The reduction of a leaf of the envelope straight from its stored 2-byte
// values, without decoding each sample: counts by status, and over the
// values the least, greatest and summed raw value in integers, in one loop
// without branches that the compiler runs over many values at a time. The
// scaling is then applied once to the leaf's results (it is a monotone linear
// map of the raw value), not to each sample.

#include <cstddef>
#include <cstdint>
#include <limits>

class SampleDecoder;

struct RawLeafStats {
  int64_t na = 0;
  int64_t gated = 0;
  int64_t valid = 0;
  int32_t least = 0;     // meaningful when valid > 0
  int32_t greatest = 0;  // meaningful when valid > 0
  int64_t sum = 0;
  int64_t firstValid = -1;  // index of the first and the last valid value
  int64_t lastValid = -1;
};

// Which code reduces the values: the best the processor runs, the AVX2 code
// (where the processor has AVX2; else the baseline's), or the baseline's
// (the tests take each, on any processor). Stored 16-bit values: thirty-two
// lanes of AVX-512 at best, else sixteen lanes (AVX2 where the processor has
// it, SSE2 otherwise). Events: eight leaves side by side with AVX-512 at
// best; the other records four with AVX2 at best. The baseline: two leaves
// side by side (SSE2).
enum class LeafCode { Best, Avx2, Baseline };
bool LeafReductionHasAvx2();

// Reduces the `count` stored 16-bit values at `records` (as read from the file).
RawLeafStats ReduceTwoByteValues(const std::byte* records, int64_t count,
                                 LeafCode code = LeafCode::Best);

// A leaf of the other kinds reduced from its stored records, with the same
// numbers, bit for bit, as taking its samples one by one in file order: the
// value of each record as the decoder gives it, a value of status ok that is
// NaN or infinite counted apart (nonFinite), and the sum taken in file order.
struct StoredLeafStats {
  int64_t na = 0;
  int64_t gated = 0;
  int64_t nonFinite = 0;
  int64_t valid = 0;
  double least = std::numeric_limits<double>::infinity();
  double greatest = -std::numeric_limits<double>::infinity();
  double sum = 0;
  // Periodic records: the first and last valid sample in file order (indexes
  // into the leaf, -1 when there is none). Events: the earliest valid sample
  // (of equal times the first in file order) and the latest (of equal times
  // the last), by their ticks.
  int64_t firstAt = -1;
  int64_t lastAt = -1;
  double firstValue = 0;
  double lastValue = 0;
  int64_t firstTicks = std::numeric_limits<int64_t>::max();
  int64_t lastTicks = std::numeric_limits<int64_t>::min();
  // Events: the least and greatest ticks of all the records given.
  int64_t tMin = std::numeric_limits<int64_t>::max();
  int64_t tMax = std::numeric_limits<int64_t>::min();
};

// Reduces `leaves` leaves of `count` records each, one after the other from
// `records` (as read from the file; every record a sample that is not
// uninitialized), into out[0], ..., out[leaves - 1]. Leaves are taken two or
// four side by side, so the serial steps (the sum) of one leaf overlap those
// of the others. Any record kind, 2-byte records with any scaling too.
void ReduceStoredLeaves(const SampleDecoder& decoder, const std::byte* records, int64_t count,
                        int64_t leaves, StoredLeafStats* out, LeafCode code = LeafCode::Best);

#pragma once

// The reduction of a leaf of the envelope straight from its stored 2-byte
// values, without decoding each sample: counts by status, and over the
// values the least, greatest and summed raw value in integers, in one loop
// without branches that the compiler runs over many values at a time. The
// scaling is then applied once to the leaf's results (it is a monotone linear
// map of the raw value), not to each sample.

#include <cstddef>
#include <cstdint>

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

// Reduces the `count` stored 16-bit values at `records` (as read from the file).
RawLeafStats ReduceTwoByteValues(const std::byte* records, int64_t count);

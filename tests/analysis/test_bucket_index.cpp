/*
 * Checks that the three mappings of BucketIndex agree: a tick to its bucket, and a bucket to its
 * first and last tick. Each case walks the buckets in order, carrying the expected next first tick
 * along, then compares the number of non-empty buckets with the number of ticks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "BucketIndex.h"

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

struct IndexCase {
  const char* name;
  // Both t0 and t1 belong to the range: -50 to 49 is 100 ticks.
  int64_t t0, t1, n;
};

// Buckets of every width rounding, more buckets than ticks, and ranges at the
// ends of 64 bits.
const IndexCase kIndexCases[] = {
    {"ten_by_three", 0, 9, 3},
    {"exact", -50, 49, 10},
    {"one_tick", 7, 7, 1},
    {"more_buckets_than_ticks", 100, 104, 13},
    {"pixels", 0, 9'999'999, 1'853},
    {"low_end", kMin, kMin + 1'000, 7},
    {"high_end", kMax - 999, kMax, 6},
    {"whole_range", kMin, kMax, 1'920},
};

TEST(BucketIndex, FirstAndLastOfABucketAreTheTicksOfPutsIntoIt) {
  for (const IndexCase& c : kIndexCases) {
    SCOPED_TRACE(c.name);
    const BucketIndex index(c.t0, c.t1, c.n);
    int64_t nonEmpty = 0, expectedFirst = c.t0;
    for (int64_t i = 0; i < c.n; ++i) {
      const int64_t first = index.FirstOf(i), last = index.LastOf(i);
      if (first > last) continue;  // no tick falls into it
      ++nonEmpty;
      // The buckets follow each other without gap or overlap.
      EXPECT_EQ(first, expectedFirst) << "bucket " << i;
      EXPECT_EQ(index.Of(first), i) << "bucket " << i;
      EXPECT_EQ(index.Of(last), i) << "bucket " << i;
      // The guard also keeps first - 1 from overflowing when t0 is kMin, as the one below does for
      // kMax.
      if (first > c.t0) {
        EXPECT_LT(index.Of(first - 1), i) << "bucket " << i;
      }
      if (last < c.t1) {
        EXPECT_GT(index.Of(last + 1), i) << "bucket " << i;
        expectedFirst = last + 1;
      }
    }
    // The whole range has 2^64 ticks, so the subtraction must already run in 128 bits. With 5
    // ticks in 13 buckets, exactly 5 are non-empty.
    const BucketInt128 ticks = BucketInt128{c.t1} - c.t0 + 1;
    EXPECT_EQ(nonEmpty, ticks < c.n ? static_cast<int64_t>(ticks) : c.n);
  }
}

}  // namespace

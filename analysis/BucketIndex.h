#pragma once

#include <cstdint>
#include <limits>

__extension__ using BucketInt128 = __int128;

// Splits the closed tick range [t0, t1] into n buckets in exact integer
// arithmetic: tick t falls into bucket (t - t0) * n div (t1 - t0 + 1), and
// bucket i starts at t0 + i * (t1 - t0 + 1) div n. Every 64-bit range works;
// the products are taken in 128 bits. The statistics and the chart's pixel
// columns share it, so a chart column holds exactly the samples of its bucket.
// A part of an index (Part) keeps the buckets' numbers and bounds and covers
// the ticks of some of them, so that the parts of one bucketing can be
// answered apart (on several threads) and give what the whole gives.
class BucketIndex {
 public:
  // n >= 1 and t0 <= t1.
  BucketIndex(int64_t t0, int64_t t1, int64_t n)
      : t0_(t0), span_(Wide(t1) - t0 + 1), n_(n), first_(t0), last_(t1) {}

  // The buckets first <= i < end of this index (0 <= first < end <= Count()):
  // the same bucket numbers and bounds, First() and Last() those of the
  // part's ticks (First() > Last() when no tick falls into them).
  BucketIndex Part(int64_t first, int64_t end) const {
    BucketIndex part = *this;
    part.first_ = FirstOf(first);
    part.last_ = LastOf(end - 1);
    return part;
  }

  int64_t Count() const { return n_; }
  int64_t First() const { return first_; }
  int64_t Last() const { return last_; }
  bool Contains(int64_t t) const { return t >= first_ && t <= last_; }
  // The bucket of a tick count inside the range.
  int64_t Of(int64_t t) const { return static_cast<int64_t>((Wide(t) - t0_) * n_ / span_); }
  // The least and the greatest tick that Of puts into bucket i (0 <= i < n);
  // the least is above the greatest for a bucket no tick falls into (more
  // buckets than ticks).
  int64_t FirstOf(int64_t i) const { return static_cast<int64_t>(t0_ + CeilShare(i)); }
  int64_t LastOf(int64_t i) const { return static_cast<int64_t>(t0_ + CeilShare(i + 1) - 1); }
  // The first tick of bucket i; i = n gives one past the range (held at the
  // greatest count when the range ends there).
  int64_t Start(int64_t i) const {
    const BucketInt128 start = t0_ + static_cast<BucketInt128>(i) * span_ / n_;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    return start > kMax ? kMax : static_cast<int64_t>(start);
  }

 private:
  static BucketInt128 Wide(int64_t t) { return t; }
  // i * span / n rounded up: the offset of the first tick whose bucket is i.
  BucketInt128 CeilShare(int64_t i) const {
    return (static_cast<BucketInt128>(i) * span_ + n_ - 1) / n_;
  }
  int64_t t0_;
  BucketInt128 span_;
  int64_t n_;
  int64_t first_, last_;  // the ticks covered
};

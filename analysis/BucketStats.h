#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "SampleValues.h"

// Takes into `into` what `later`, a stretch that follows it in file order,
// holds: its counts, and over its valid samples the least, greatest and summed
// value and the earliest and latest one. For BucketStats and for anything
// holding the same fields (the summary's compact nodes).
template <class Into, class Later>
void AddLaterStretch(Into& into, const Later& later) {
  into.Samples += later.Samples;
  into.Valid += later.Valid;
  into.NA += later.NA;
  into.Gated += later.Gated;
  into.NonFinite += later.NonFinite;
  if (later.Valid == 0) return;
  if (later.Min < into.Min) into.Min = later.Min;
  if (later.Max > into.Max) into.Max = later.Max;
  into.Sum += later.Sum;
  if (later.FirstTicks < into.FirstTicks) {
    into.FirstTicks = later.FirstTicks;
    into.FirstValue = later.FirstValue;
  }
  if (later.LastTicks >= into.LastTicks) {
    into.LastTicks = later.LastTicks;
    into.LastValue = later.LastValue;
  }
}

// What a stretch of samples holds: its samples counted by status, and over the
// valid ones (status ok and a finite value) the least, greatest and summed
// value and the earliest and latest valid sample, which a chart joins to its
// neighbours. A sample of status ok whose value is NaN or infinite is a sample
// but no value: it is counted apart (NonFinite) and takes no part in the
// values. Of valid samples with equal times the first is the earlier in file
// order, the last the later one. Uninitialized samples are not counted here at all.
struct BucketStats {
  int64_t Samples = 0;  // every sample that is not uninitialized
  int64_t Valid = 0;
  int64_t NA = 0;
  int64_t Gated = 0;
  int64_t NonFinite = 0;
  double Min = std::numeric_limits<double>::infinity();
  double Max = -std::numeric_limits<double>::infinity();
  double Sum = 0;
  int64_t FirstTicks = std::numeric_limits<int64_t>::max();
  int64_t LastTicks = std::numeric_limits<int64_t>::min();
  double FirstValue = 0;
  double LastValue = 0;

  double Mean() const { return Sum / static_cast<double>(Valid); }

  // Takes in a stretch that follows this one in file order.
  void Add(const BucketStats& later) { AddLaterStretch(*this, later); }

  // Takes in one sample that follows the stretch in file order (an
  // uninitialized one is not counted here).
  void AddSample(int64_t ticks, double value, SampleStatus status) {
    switch (status) {
      case SampleStatus::Ok:
        if (std::isfinite(value)) {
          AddValid(ticks, value);
        } else {
          ++Samples;
          ++NonFinite;
        }
        break;
      case SampleStatus::NA:
        ++Samples;
        ++NA;
        break;
      case SampleStatus::Gated:
        ++Samples;
        ++Gated;
        break;
      case SampleStatus::Uninitialized:
        break;
    }
  }

  // Takes in one valid sample (a finite value) that follows the stretch in file order.
  void AddValid(int64_t ticks, double value) {
    ++Samples;
    ++Valid;
    if (value < Min) Min = value;
    if (value > Max) Max = value;
    Sum += value;
    if (ticks < FirstTicks) {
      FirstTicks = ticks;
      FirstValue = value;
    }
    if (ticks >= LastTicks) {
      LastTicks = ticks;
      LastValue = value;
    }
  }
};

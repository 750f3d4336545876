// Value ranges that the chart's value axes must label, for the tests of the
// axis arithmetic and of the window: ordinary ones, the widest doubles,
// denormals, tiny and empty spans, and log scales of few and many decades.
#pragma once

#include <cfloat>

namespace testsupport {

struct ValueRange {
  double lo, hi;
  bool log;
};

inline constexpr ValueRange kValueRanges[] = {
    {0, 100, false},
    {-2e9, 2e9, false},
    {1e-300, DBL_MAX, false},
    {-DBL_MAX, DBL_MAX, false},
    {1, 1 + 1e-15, false},
    {0, DBL_TRUE_MIN, false},
    {1e-310, 3e-310, false},
    {5, 5, false},
    {0, 0, false},
    {-1e-5, 2e-5, false},
    {1e100, DBL_MAX, false},
    {0.97, 1.03, false},
    {1, 1e6, true},
    {1, 8, true},
    {2, 3, true},
    {1e-300, 1e300, true},
    {1e100, DBL_MAX, true},
    {3e-5, 7e-2, true},
    {1e-3, 1e4, true},
    {0, 50, true},
};

}  // namespace testsupport

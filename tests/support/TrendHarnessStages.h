#pragma once

// The stages of the readers beyond the listing, each held against something
// plain: the sample decoder against the reference listing; the tidy CSV read
// back, the Python column filler and the envelope's samples against the
// decoder; Go to time and the record locator against a linear scan of the
// decoded times; the envelope's and the statistics' totals and buckets against
// a reduction of the decoded samples one after the other. Broken promises are
// collected in a RunResult as in TrendHarness.h.

#include <string_view>

#include "TrendHarness.h"

namespace trendfuzz {

// One data file input, written as TREND.000 and run through every sample stage.
RunResult CheckSampleInput(const TempDir& dir, std::string_view input);

// The chart's view and axis arithmetic on tick counts, widths and values read
// from the input: views stay inside their range and ordered, pixel and tick
// conversions stay in 64 bits, axis ticks lie inside the view or scale in
// order, and no step overflows.
RunResult CheckChartInput(std::string_view input);

}  // namespace trendfuzz

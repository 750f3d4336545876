#pragma once

#include <cstdint>

#include "BinaryFile.h"
#include "clsDataHeader.h"

// Where a time falls in a data file: the first sample (in sample order) whose
// time is at or after it, or why there is none.
struct TimeSearchResult {
  enum class Where {
    Found,     // sampleNo is that sample
    Before,    // the time lies before the first sample
    After,     // no sample is at or after the time
    NoSamples  // the file holds no samples (or none the listing could show)
  };
  Where where = Where::NoSamples;
  int32_t sampleNo = 0;
  int64_t firstTicks = 0;  // time of sample 1 (all but NoSamples)
  int64_t lastTicks = 0;   // the latest sample time (After)
};

// Finds `ticks` in the data file whose loaded header is `header`, open as
// `file`: periodic trends by arithmetic on the start time and the sample
// period, event trends by one pass over the sample times, read in bounded
// pieces and never twice. Sample numbers are the listing's (1 to the sample
// count); read failures and an out-of-range sample period raise as in the
// listing.
TimeSearchResult FindSampleAtOrAfter(const clsDataHeader& header, BinaryFile& file, int64_t ticks);

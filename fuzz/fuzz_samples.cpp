// A data file through every reader of its samples: the sample decoder against
// the reference listing, then Go to time, the record locator, the tidy CSV,
// the envelope, the statistics of ranges and the Python column filler against
// the decoder.
#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"
#include "TrendHarnessStages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trendfuzz::Finish(trendfuzz::CheckSampleInput(trendfuzz::FuzzDir(),
                                                {reinterpret_cast<const char*>(data), size}));
  return 0;
}

// The chart's view arithmetic and its time and value axes, on tick counts,
// widths and values read from the input.
#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"
#include "TrendHarnessStages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trendfuzz::Finish(trendfuzz::CheckChartInput({reinterpret_cast<const char*>(data), size}));
  return 0;
}

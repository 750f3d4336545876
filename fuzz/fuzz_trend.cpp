// A whole trend: the input is split into a history file and up to three data
// files, which are then exported to CSV as the Save command does.
#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trendfuzz::Finish(trendfuzz::CheckTrendInput(trendfuzz::FuzzDir(),
                                               {reinterpret_cast<const char*>(data), size}));
  return 0;
}

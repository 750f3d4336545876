// A data file: its header report, the first and the last list page, and the
// CSV lines of all its samples.
#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trendfuzz::Finish(
      trendfuzz::CheckDataInput(trendfuzz::FuzzDir(), {reinterpret_cast<const char*>(data), size}));
  return 0;
}

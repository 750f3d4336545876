// A history file: its master header, its file headers and their report.
#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trendfuzz::Finish(trendfuzz::CheckHistoryInput(trendfuzz::FuzzDir(),
                                                 {reinterpret_cast<const char*>(data), size}));
  return 0;
}

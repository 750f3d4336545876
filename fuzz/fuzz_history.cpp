// A history file: its master header, its file headers and their report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (trendfuzz::AnnouncedCount(input) > trendfuzz::kMaxFuzzedHeaders) return -1;
  trendfuzz::Finish(trendfuzz::CheckHistoryInput(trendfuzz::FuzzDir(), input));
  return 0;
}

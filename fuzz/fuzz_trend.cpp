// A whole trend: the input is split into a history file and up to three data
// files, which are then exported to CSV as the Save command does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view hst = trendfuzz::SplitTrendInput(input)[0];
  if (trendfuzz::AnnouncedCount(hst) > trendfuzz::kMaxFuzzedHeaders) return -1;
  trendfuzz::Finish(trendfuzz::CheckTrendInput(trendfuzz::FuzzDir(), input));
  return 0;
}

#pragma once

// What every fuzz target does with the result of one input: a broken promise
// is a finding, reported on standard error and ended with abort() so that
// libFuzzer keeps the input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "TrendFuzzing.h"

namespace trendfuzz {

inline void Finish(const RunResult& result) {
  if (result.Clean()) return;
  std::fprintf(stderr, "korvane robustness finding:\n%s", result.Describe().c_str());
  std::abort();
}

// The larger of nFiles and nFiles + AddOn of a history file's master header
// (bytes past its end read as zero, as the reader reads them): the reader
// loads nFiles + AddOn file headers, the export looks for nFiles data files.
inline int AnnouncedCount(std::string_view hst) {
  auto word = [&](std::size_t at) {
    const auto low = at < hst.size() ? static_cast<unsigned char>(hst[at]) : 0u;
    const auto high = at + 1 < hst.size() ? static_cast<unsigned char>(hst[at + 1]) : 0u;
    return static_cast<int>(static_cast<int16_t>(low | (high << 8)));
  };
  const int nFiles = word(150);
  return std::max(nFiles, nFiles + word(154));
}

// A history file announcing more headers or data files than this only repeats
// the same header, report and file search code thousands of times and slows fuzzing a hundredfold;
// the robustness tests run such files (up to 32,767 headers) on purpose. The
// targets pass over them without adding them to the corpus.
inline constexpr int kMaxFuzzedHeaders = 1024;

// One scratch folder per fuzzing process, reused for every input.
inline const ScratchDir& FuzzDir() {
  static ScratchDir dir;
  return dir;
}

}  // namespace trendfuzz

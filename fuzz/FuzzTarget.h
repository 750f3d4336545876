#pragma once

// What every fuzz target does with the result of one input: a broken promise
// is a finding, reported on standard error and ended with abort() so that
// libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

#include "TrendFuzzing.h"

namespace trendfuzz {

inline void Finish(const RunResult& result) {
  if (result.Clean()) return;
  std::fprintf(stderr, "korvane robustness finding:\n%s", result.Describe().c_str());
  std::abort();
}

// One scratch folder per fuzzing process, reused for every input.
inline const ScratchDir& FuzzDir() {
  static ScratchDir dir;
  return dir;
}

}  // namespace trendfuzz

#pragma once

// What every fuzz target does with the result of one input: a broken promise
// is a finding, reported on standard error and ended with abort() so that
// libFuzzer keeps the input.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Layouts.h"
#include "TrendHarness.h"
#include "clsHSTMaster.h"

namespace trendfuzz {

inline void Finish(const RunResult& result) {
  if (result.Clean()) return;
  std::fprintf(stderr, "korvane robustness finding:\n%s", result.Describe().c_str());
  std::abort();
}

// The larger of nFiles and nFiles + AddOn of a history file's master header,
// decoded by the reader's own layout (bytes past its end read as zero, as the
// reader reads them): the reader loads nFiles + AddOn file headers, the export
// looks for nFiles data files.
inline int AnnouncedCount(std::string_view hst) {
  unsigned char record[kMasterHeaderSize] = {};
  std::memcpy(record, hst.data(), std::min(hst.size(), sizeof record));
  clsHSTMaster master;
  DecodeRecord(MasterHeaderLayout(), record, master);
  return std::max<int>(master.nFiles, master.nFiles + master.AddOn);
}

// A history file announcing more headers or data files than this only repeats
// the same header, report and file search code thousands of times and slows fuzzing a hundredfold;
// the robustness tests run such files (up to 32,767 headers) on purpose. The
// targets pass over them without adding them to the corpus.
inline constexpr int kMaxFuzzedHeaders = 1024;

// One scratch folder per fuzzing process, reused for every input.
inline const TempDir& FuzzDir() {
  static TempDir dir;
  return dir;
}

}  // namespace trendfuzz

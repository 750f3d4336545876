#pragma once

// What every fuzz target does with the result of one input: a broken promise
// is a finding, reported on standard error and ended with abort() so that
// libFuzzer keeps the input.

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Layouts.h"
#include "TrendHarness.h"
#include "clsHSTMaster.h"

namespace trendfuzz {

inline const TempDir& FuzzDir();

// Checked when the process ends: no descriptor open into the folder the
// inputs are written to. Each input's guard compares the lowest descriptor
// numbers and only some guards the whole count; a file of an input left open
// above the watched numbers still shows here. (The whole count is no measure
// at the end: libFuzzer and the sanitizers open pipes of their own as they run.)
class EndOfRunDescriptors {
 public:
  explicit EndOfRunDescriptors(std::string folder) : folder_(std::move(folder)) {}
  ~EndOfRunDescriptors() {
    const std::vector<OpenDescriptor> open = DescriptorsInto(folder_);
    if (open.empty()) return;
    std::fprintf(stderr,
                 "korvane robustness finding:\n%zu descriptors open at the end of the run:\n",
                 open.size());
    for (const OpenDescriptor& d : open) std::fprintf(stderr, "  %s\n", d.target.c_str());
    std::_Exit(1);  // already inside exit(): no second one
  }

 private:
  std::string folder_;
};

inline void Finish(const RunResult& result) {
  static const EndOfRunDescriptors endOfRun(FuzzDir().Path());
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
// the same header report and data file search once more for each: 128 covers
// every branch that depends on the count (names of one to three digits, headers
// past the end of the file) at about 2 ms an input, where 1,024 took up to
// 17 ms and cut a run's inputs per second fourfold. The robustness tests run
// such files (up to 32,767 headers, four-digit names) on purpose. The targets
// pass over them without adding them to the corpus.
inline constexpr int kMaxFuzzedHeaders = 128;

// Where the inputs are written: TMPDIR when it is set, else a folder in
// memory (/dev/shm, when it is a writable tmpfs), else the system's temporary
// folder. In memory, writing an input and reading it back costs a few
// microseconds and no disk; the program under test still opens, reads and
// checks real files by their names, as it does in use.
inline std::string InputFolderBase() {
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
  struct statfs fs {};
  if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC &&
      ::access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path().string();
}

// One scratch folder per fuzzing process, reused for every input.
inline const TempDir& FuzzDir() {
  static TempDir dir(InputFolderBase());
  return dir;
}

}  // namespace trendfuzz

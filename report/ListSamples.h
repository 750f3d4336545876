#pragma once

#include <cstdint>

#include "BinaryFile.h"
#include "SampleList.h"
#include "TextFile.h"

inline constexpr int32_t kPageSize = 32768;

enum class ListEnding { Completed, Stopped, Cancelled };

struct ListResult {
  int32_t Value;  // sample count (completed), 0 (stopped), 2 (cancelled)
  ListEnding Ending;
};

// Lists the samples of CurrentDataFile, read through FileNo. With a List: one
// page (list mode; StartSampleNo is the requested page start, -1 for the last
// page, and receives the start used). Without: every sample as CSV lines into
// OutFileNo (export mode). Closes neither file.
ListResult ListSamples(SampleList* List, int32_t& StartSampleNo, BinaryFile& FileNo,
                       TextFile* OutFileNo, int32_t FileCount, int32_t FileIndex, bool HideInvalid);

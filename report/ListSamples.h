#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "BinaryFile.h"
#include "CsvText.h"
#include "MessageSink.h"
#include "ProgressWindow.h"
#include "SampleList.h"
#include "clsDataFile.h"

inline constexpr int32_t kPageSize = 32768;

enum class ListEnding { Completed, Stopped, Cancelled };

struct ListResult {
  int32_t Value;  // sample count (completed), 0 (stopped), 2 (cancelled)
  ListEnding Ending;
};

// The message the listing stops with for a data file whose history type has
// no records ("Unknown history type:2"); the other readers of samples refuse
// such a file with the same words.
std::string UnknownHistoryTypeText(int32_t historyType);

// Lists one page of the samples of the loaded data file dataFile (an opened
// trend's data file), read through FileNo, into list: StartSampleNo is the
// requested page start, -1 for the last page, and receives the start used.
// The call holds dataFile, so a call entered again that opens another file
// cannot free it. Closes no file.
//
// Drives `progress`: shows it when hidden, sets lines 0 and 1, updates it at
// every sample number divisible by 1,000 (the only point where Cancel is seen)
// and hides it after a cancel; what it has to tell the user goes to
// `messages`. Whatever way the call ends, the list is visible again. Failures
// of arithmetic (a sample period, a periodic time or an event-number
// difference out of range: 6; event numbers that are not numbers: 5), of the
// time texts and of the files raise to the caller; lines listed before a
// failure or a cancel stay listed.
ListResult ListSamples(const std::shared_ptr<clsDataFile>& dataFile, SampleList& list,
                       int32_t& StartSampleNo, BinaryFile& FileNo, bool hideInvalid,
                       ProgressWindow& progress, MessageSink& messages);

// The samples of a loaded data file: SampleCountOf its sizes, after the
// reader's message for a version of unknown sample size (which has no count).
int32_t DataFileSampleCount(const clsDataFile& data, MessageSink& messages);

// The percentage shown at sample n of the page first..last, folded into the
// whole export when fileCount is above 0.
int32_t ProgressPercent(int32_t n, int32_t first, int32_t last, int32_t fileCount,
                        int32_t fileIndex);

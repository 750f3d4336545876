#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "BinaryFile.h"
#include "CsvText.h"
#include "MessageSink.h"
#include "ProgressWindow.h"
#include "RecordRange.h"
#include "SampleList.h"
#include "TextFile.h"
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

// Lists the samples of the loaded data file dataFile (an opened trend's data
// file), read through FileNo; the call holds dataFile, so a call entered again
// that opens another file cannot free it. With a list: one
// page (list mode; StartSampleNo is the requested page start, -1 for the last
// page, and receives the start used). Without: every sample as CSV lines into
// OutFileNo (export mode). Closes neither file.
//
// Drives `progress`: shows it when hidden, sets lines 0 and 1, updates it at
// every sample number divisible by 1,000 (the only point where Cancel is seen)
// and hides it after a cancel; what it has to tell the user goes to
// `messages`. Whatever way a list-mode call ends, the list is
// visible again. Failures of arithmetic (a sample period, a periodic time or an
// event-number difference out of range: 6; event numbers that are not numbers:
// 5), of the time texts and of the files raise to the caller; lines output
// before a failure or a cancel stay output.
//
// Export mode reads and formats the file in pieces on `threads` threads (this
// one among them; see WritePieces; 0: DefaultExportThreads of its records), so its memory does not
// grow with the file; the CSV, the progress updates and every ending are those of one thread.
// It writes only the samples whose time lies in range (LocateRecords), the
// progress then running over their records. Its
// read failures therefore come when the piece that holds the failing bytes is reached, after the
// lines before that piece.
ListResult ListSamples(const std::shared_ptr<clsDataFile>& dataFile, SampleList* list,
                       int32_t& StartSampleNo, BinaryFile& FileNo, TextFile* OutFileNo,
                       int32_t fileCount, int32_t fileIndex, bool hideInvalid,
                       ProgressWindow& progress, MessageSink& messages, int32_t threads = 1,
                       const TickRange& range = {});

// The percentage shown at sample n of the page first..last, folded into the
// whole export when fileCount is above 0.
int32_t ProgressPercent(int32_t n, int32_t first, int32_t last, int32_t fileCount,
                        int32_t fileIndex);

#pragma once

// The samples of one data file as the viewer-format CSV lines of the export.

#include <cstdint>
#include <memory>

#include "BinaryFile.h"
#include "ListSamples.h"
#include "MessageSink.h"
#include "ParallelExport.h"
#include "ProgressWindow.h"
#include "RecordRange.h"
#include "TextFile.h"
#include "clsDataFile.h"

// Writes every sample of the loaded data file dataFile, read through file, as
// CSV lines into csv (data file fileIndex of fileCount of the export, for the
// progress). Drives `progress` as the listing does, its percentage that of the
// whole export; what it has to tell the user goes to `messages`. Closes no
// file; failures raise as the listing's do, after the lines before them.
//
// The file is read and formatted in pieces on `threads` threads (this one
// among them; see WritePieces; 0: DefaultExportThreads of its records), so
// the memory does not grow with the file; the CSV, the progress updates and
// every ending are those of one thread. Its read failures therefore come when
// the piece that holds the failing bytes is reached, after the lines before
// that piece. Only the samples whose time lies in range are written
// (LocateRecords), the progress then running over their records.
ListResult ExportDataFileCsv(const std::shared_ptr<clsDataFile>& dataFile, BinaryFile& file,
                             TextFile& csv, int32_t fileCount, int32_t fileIndex, bool hideInvalid,
                             ProgressWindow& progress, MessageSink& messages, int32_t threads = 1,
                             const TickRange& range = {});

// The same on `threads` threads of `team` (0: DefaultExportThreads of the
// records, at most the team's), which the data files of one export share.
ListResult ExportDataFileCsv(const std::shared_ptr<clsDataFile>& dataFile, BinaryFile& file,
                             TextFile& csv, int32_t fileCount, int32_t fileIndex, bool hideInvalid,
                             ProgressWindow& progress, MessageSink& messages, ExportTeam& team,
                             int32_t threads, const TickRange& range = {});

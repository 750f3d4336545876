#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DataFileProblems.h"
#include "MessageSink.h"
#include "OutputFile.h"
#include "ParallelExport.h"
#include "ProgressWindow.h"
#include "RecordRange.h"
#include "TextFile.h"
#include "TrendFileOpening.h"
#include "clsHST.h"

// What the export of a history file is asked to do: the loaded history file
// and the report written at the top of the CSV (both as the trend was
// opened), where the CSV goes and by which rule it replaces a file there, and
// the threads that format the samples (1: the calling thread alone; 0: for
// each data file DefaultExportThreads of its records). The CSV is the same
// whatever their number.
struct ExportRequest {
  std::string historyPath;
  std::shared_ptr<const clsHST> history;
  std::string report;
  std::string target;  // the CSV file; checked by CheckExportTarget before the export
  ReplaceRule rule = ReplaceRule::ReplaceAgreed;
  int32_t threads = 0;
  TickRange range;  // the times whose samples are written; all by default
  // The history file indexes of the data files written, in any order; empty:
  // every data file present. A data file left out is not read, and is not
  // named when missing.
  std::vector<int16_t> files = {};
  // Where the announced data files that are missing or cut short go when the
  // caller names them itself; unset, they are named after the "Saved data
  // to:" message's path, a line each (standard output: a message each).
  std::vector<DataFileProblem>* problems = nullptr;
  // The threads that format the samples when the caller keeps them for
  // several exports (a batch); unset, the export makes its own, at most
  // `threads` (0: the cores available), one team for all its data files.
  ExportTeam* team = nullptr;
};

// The request to export an opened history file to target.
ExportRequest ExportRequestOf(const OpenedTrend& trend, std::string target,
                              ReplaceRule rule = ReplaceRule::ReplaceAgreed, int32_t threads = 0);

enum class ExportOutcome {
  Saved,
  Cancelled,         // the lines written before the cancel stand at the output name
  CancelledOldKept,  // cancelled over an old file: that file kept, the lines discarded
  Failed,
};

// The message of a saved export begins with this text; the CSV's path follows.
inline constexpr std::string_view kSavedDataText = "Saved data to: ";

// Writes the report, the column line and the samples of every data file of the
// history file present when the export begins to the CSV at request.target.
// The CSV takes its name only when the export ends (saved or cancelled), by
// request.rule; a cancel over a file that stood there keeps that file as it
// was. With request.range, only the samples whose time lies in it
// are written; the report and the column line stay. Shows its progress on
// `progress`; failures are shown as "Error #" messages on `messages`, and a
// completed export says where it saved; the outcome tells the caller how it
// ended.
ExportOutcome ExportHistoryCsv(const ExportRequest& request, ProgressWindow& progress,
                               MessageSink& messages);

// The same export into an output that is already open (standard output):
// request.target is not used, nothing is named or replaced, and no "Saved
// data to:" message is shown.
ExportOutcome ExportHistoryCsvTo(TextFile& csv, const ExportRequest& request,
                                 ProgressWindow& progress, MessageSink& messages);

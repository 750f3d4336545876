#pragma once

// The export command's pieces: one trend to one output, and a batch of trends
// into a folder.

#include <cstdint>
#include <string>
#include <vector>

#include "MessageSink.h"
#include "ParallelExport.h"
#include "ProgressWindow.h"
#include "RecordRange.h"
#include "TypedCsvStyle.h"

enum class ExportFormat {
  Viewer,  // the report and the sample lines, as the viewer saves them
  Tidy,    // one line of typed columns per sample (ExportTidyCsv.h)
};

// The output name that stands for standard output.
inline constexpr const char* kStandardOutputName = "-";

struct ExportJob {
  std::string trendPath;  // a history file; for the tidy format a data file too
  std::string output;     // a file, or kStandardOutputName
  ExportFormat format = ExportFormat::Viewer;
  bool force = false;   // an existing output file may be replaced
  int32_t threads = 0;  // that format the samples; 0: DefaultExportThreads of the kind
  TickRange range;      // the samples written: those whose time lies in it
  TypedCsvStyle style;  // of the tidy format: the decimal comma
  // The threads of a batch, kept from trend to trend; unset, an export makes its own.
  ExportTeam* team = nullptr;
};

// Exports one trend, its progress on `progress` and its messages to
// `messages`. Returns the exit status (kExitOk, kExitFailure or
// kExitCancelled).
int ExportTrend(const ExportJob& job, ProgressWindow& progress, MessageSink& messages);

// Exports each trend to its own file in `folder`, named after the trend
// (TANK.HST: TANK.csv; a data file TANK.003: TANK.003.csv), with one progress
// for the whole batch. A failing trend does not stop the others: the failures
// are listed at the end and the status is then kExitFailure. Each trend is
// exported as `like` says (its format, force, threads, range and style);
// `quiet`: no progress line.
int ExportBatch(const std::vector<std::string>& trends, const std::string& folder,
                const ExportJob& like, bool quiet, MessageSink& messages);

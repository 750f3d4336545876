#pragma once

#include <cstdint>
#include <string>

#include "OutputFile.h"
#include "RecordRange.h"

// What the export needs of the window that starts it.
class ExportWindow {
 public:
  virtual ~ExportWindow() = default;
  virtual std::string FileBoxText() const = 0;  // names the history file
  virtual std::string ReportText() const = 0;   // written at the top of the CSV
  virtual void SetBusyPointer(bool busy) = 0;
};

enum class ExportOutcome { Saved, Cancelled, Failed };

// Writes the report, the column line and the samples of every existing data
// file of the history file named in the window's file box to the CSV at path.
// The CSV takes its name only when the export ends (saved or cancelled), by
// the rule: by default it replaces the file that stood at path when the
// export began. A place that CheckExportTarget refuses is refused with its
// message. `threads` format the samples (1: the calling thread alone; 0: for
// each data file DefaultExportThreads of its records); the CSV is the same whatever their number.
// Failures are shown as "Error #" messages; the outcome tells the caller how
// it ended.
// With a range, only the samples whose time lies in it are written; the
// report and the column line stay.
ExportOutcome ExportHistoryCsv(const std::string& path, ExportWindow& window,
                               ReplaceRule rule = ReplaceRule::ReplaceAgreed, int32_t threads = 0,
                               const TickRange& range = {});

// The same export into an output that is already open (standard output):
// nothing is named or replaced, and no "Saved data to:" message is shown.
ExportOutcome ExportHistoryCsvTo(TextFile& csv, ExportWindow& window, int32_t threads = 0,
                                 const TickRange& range = {});

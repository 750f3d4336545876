#pragma once

#include <string>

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
// Failures are shown as "Error #" messages; the outcome tells the caller how it
// ended.
ExportOutcome ExportHistoryCsv(const std::string& path, ExportWindow& window);

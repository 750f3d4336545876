#include "ExportHistoryCsv.h"

#include <memory>
#include <new>
#include <optional>

#include "BinaryFile.h"
#include "ExportTarget.h"
#include "FileTools.h"
#include "ListSamples.h"
#include "MessageBoxes.h"
#include "OutputFile.h"
#include "ProgressWindow.h"
#include "RecordKind.h"
#include "StringTools.h"
#include "TrendError.h"
#include "TrendFileOpening.h"

namespace {

std::string ColumnLine(int32_t version) {
  return IsWideLayout(version) ? "Time,Scaled Value,Description,State"
                               : "Time,Raw Value,Scaled Value,Description,State";
}

// Writes the report, the column line and the samples into csv; failures
// raise. True when cancelled.
bool WriteExportLines(TextFile& csv, ExportWindow& window, int32_t threads,
                      const TickRange& range) {
  const std::string historyPath = window.FileBoxText();
  clsHST history;
  {
    BinaryFile hst(historyPath);
    history.Load(hst);
  }
  const int32_t nFiles = history.MasterHeader()->nFiles;
  const int32_t version = history.MasterHeader()->Version;

  window.SetBusyPointer(true);
  csv.Write(window.ReportText());
  csv.Write("\r\n");
  csv.Write(ColumnLine(version));
  csv.Write("\r\n");

  bool cancelled = false;
  for (const TrendDataFile& file : PresentDataFiles(historyPath, history)) {
    BinaryFile data(file.path);
    const OpenedTrend trend = LoadTrendFile(file.path, data);
    int32_t start = 1;
    const ListResult result = ListSamples(trend.data, nullptr, start, data, &csv, nFiles,
                                          file.index + 1, true, threads, range);
    data.Close();
    cancelled = result.Ending == ListEnding::Cancelled;
    if (cancelled) break;
  }
  StatusBar().Hide();
  return cancelled;
}

// Runs the export into a new CSV file; failures raise. The CSV file is closed
// here on every way out, and given up when a failure unwinds.
bool WriteExport(const std::string& path, ExportWindow& window, ReplaceRule rule, int32_t threads,
                 const TickRange& range) {
  OutputFile output(path, rule);
  const bool cancelled = WriteExportLines(output.Text(), window, threads, range);
  // A cancelled export keeps what it wrote under the name as well.
  output.Commit();
  return cancelled;
}

// Runs `write` (true when cancelled) and shows its failure as an "Error #"
// message; `saved` is shown when it completes.
template <class Write>
ExportOutcome RunExport(ExportWindow& window, const std::string& saved, Write&& write) {
  std::optional<TrendError> failure;
  bool cancelled = false;
  try {
    cancelled = write();
  } catch (const TrendError& e) {
    failure = e;
  } catch (const std::bad_alloc&) {
    failure = TrendError(kErrOutOfMemory);
  } catch (...) {
    StatusBar().Hide();
    window.SetBusyPointer(false);
    throw;
  }

  if (failure) {
    StatusBar().Hide();
    MsgBox(failure->Message());
    window.SetBusyPointer(false);
    return ExportOutcome::Failed;
  }
  if (!cancelled && !saved.empty()) MsgBox(saved);
  window.SetBusyPointer(false);
  return cancelled ? ExportOutcome::Cancelled : ExportOutcome::Saved;
}

}  // namespace

ExportOutcome ExportHistoryCsv(const std::string& path, ExportWindow& window, ReplaceRule rule,
                               int32_t threads, const TickRange& range) {
  const ExportTarget target = CheckExportTarget(path, window.FileBoxText());
  if (!target.refusal.empty()) {
    MsgBox(target.refusal, MsgButtons::Ok, MsgIcon::Error);
    return ExportOutcome::Failed;
  }
  return RunExport(window, "Saved data to: " + path,
                   [&] { return WriteExport(path, window, rule, threads, range); });
}

ExportOutcome ExportHistoryCsvTo(TextFile& csv, ExportWindow& window, int32_t threads,
                                 const TickRange& range) {
  return RunExport(window, "", [&] {
    const bool cancelled = WriteExportLines(csv, window, threads, range);
    csv.Flush();
    return cancelled;
  });
}

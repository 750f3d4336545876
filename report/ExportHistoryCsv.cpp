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
bool WriteExportLines(TextFile& csv, ExportWindow& window, int32_t threads) {
  const std::string historyPath = window.FileBoxText();
  CurrentHst = std::make_shared<clsHST>();
  {
    BinaryFile hst(historyPath);
    CurrentHst->Load(hst);
  }
  // Taken now: loading a data file replaces CurrentHst.
  const int32_t nFiles = CurrentHst->MasterHeader()->nFiles;
  const int32_t version = CurrentHst->MasterHeader()->Version;

  window.SetBusyPointer(true);
  csv.Write(window.ReportText());
  csv.Write("\r\n");
  csv.Write(ColumnLine(version));
  csv.Write("\r\n");

  const std::string base = StripExtension(historyPath);
  bool cancelled = false;
  for (int32_t j = 0; j < nFiles && !cancelled; ++j) {
    const std::string name = DataFileName(base, j);
    // The derived name is a name, not a pattern: "Tank[1].001" is never Tank1.001.
    if (!RegularFileExists(name)) continue;
    BinaryFile data(name);
    LoadTrendFile(name, data);
    int32_t start = 1;
    const ListResult result =
        ListSamples(CurrentDataFile, nullptr, start, data, &csv, nFiles, j + 1, true, threads);
    data.Close();
    cancelled = result.Ending == ListEnding::Cancelled;
  }
  StatusBar().Hide();
  return cancelled;
}

// Runs the export into a new CSV file; failures raise. The CSV file is closed
// here on every way out, and given up when a failure unwinds.
bool WriteExport(const std::string& path, ExportWindow& window, ReplaceRule rule, int32_t threads) {
  OutputFile output(path, rule);
  const bool cancelled = WriteExportLines(output.Text(), window, threads);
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

std::string DataFileName(const std::string& base, int32_t j) {
  std::string digits = IntegerText(j);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return base + "." + digits;
}

ExportOutcome ExportHistoryCsv(const std::string& path, ExportWindow& window, ReplaceRule rule,
                               int32_t threads) {
  const ExportTarget target = CheckExportTarget(path, window.FileBoxText());
  if (!target.refusal.empty()) {
    MsgBox(target.refusal, MsgButtons::Ok, MsgIcon::Error);
    return ExportOutcome::Failed;
  }
  return RunExport(window, "Saved data to: " + path,
                   [&] { return WriteExport(path, window, rule, threads); });
}

ExportOutcome ExportHistoryCsvTo(TextFile& csv, ExportWindow& window, int32_t threads) {
  return RunExport(window, "", [&] {
    const bool cancelled = WriteExportLines(csv, window, threads);
    csv.Flush();
    return cancelled;
  });
}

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

// Runs the export; failures raise. The CSV file is closed here on every way
// out, and given up when a failure unwinds.
bool WriteExport(const std::string& path, ExportWindow& window, ReplaceRule rule) {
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
  OutputFile output(path, rule);
  TextFile& csv = output.Text();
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
        ListSamples(CurrentDataFile, nullptr, start, data, &csv, nFiles, j + 1, true);
    data.Close();
    cancelled = result.Ending == ListEnding::Cancelled;
  }
  StatusBar().Hide();
  // A cancelled export keeps what it wrote under the name as well.
  output.Commit();
  return cancelled;
}

}  // namespace

std::string DataFileName(const std::string& base, int32_t j) {
  std::string digits = IntegerText(j);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return base + "." + digits;
}

ExportOutcome ExportHistoryCsv(const std::string& path, ExportWindow& window, ReplaceRule rule) {
  const ExportTarget target = CheckExportTarget(path, window.FileBoxText());
  if (!target.refusal.empty()) {
    MsgBox(target.refusal, MsgButtons::Ok, MsgIcon::Error);
    return ExportOutcome::Failed;
  }
  std::optional<TrendError> failure;
  bool cancelled = false;
  try {
    cancelled = WriteExport(path, window, rule);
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
    MsgBox("Error #" + IntegerText(failure->Number()) + " " + failure->Description());
    window.SetBusyPointer(false);
    return ExportOutcome::Failed;
  }
  if (!cancelled) MsgBox("Saved data to: " + path);
  window.SetBusyPointer(false);
  return cancelled ? ExportOutcome::Cancelled : ExportOutcome::Saved;
}

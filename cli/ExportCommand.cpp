#include <unistd.h>

#include "BinaryFile.h"
#include "Commands.h"
#include "ExportHistoryCsv.h"
#include "ExportTarget.h"
#include "FileTools.h"
#include "TerminalProgress.h"
#include "TrendFileOpening.h"

namespace {

class CliExportWindow : public ExportWindow {
 public:
  CliExportWindow(std::string historyPath, std::string report)
      : historyPath_(std::move(historyPath)), report_(std::move(report)) {}
  std::string FileBoxText() const override { return historyPath_; }
  std::string ReportText() const override { return report_; }
  void SetBusyPointer(bool) override {}

 private:
  std::string historyPath_;
  std::string report_;
};

std::string HistoryReport(const std::string& path) {
  BinaryFile file(path);
  return DescribeTrendFile(path, file);
}

}  // namespace

// Writes the whole trend of a history file to one CSV file, as the viewer's
// Save button does.
int RunExport(const ParsedArgs& args) {
  if (args.positional.size() != 1) throw UsageError("export takes one FILE.HST");
  const std::string& path = args.positional[0];
  if (!IsHistoryFileName(path)) {
    throw UsageError("export needs a history file (.HST), not " + path);
  }
  std::string output = args.Value("-o").value_or(StripExtension(path) + ".csv");
  if (output.empty()) throw UsageError("option -o needs a file name");
  if (!CheckFileExists(path)) return kExitFailure;

  // Nothing is read before the output place is known to be fit: a trend file,
  // a folder or a pipe is refused even with --force.
  const ExportTarget target = CheckExportTarget(output, path);
  if (!target.refusal.empty()) {
    WriteStderrLine(target.refusal);
    return kExitFailure;
  }
  const bool force = args.Has("--force");
  if (target.exists && !force) {
    WriteStderrLine("Output file already exists: " + output + " (--force replaces it)");
    return kExitFailure;
  }

  InstallInterruptHandler();
  RemoveOutputOnFatalSignals();
  // The CSV file begins with the report the viewer would show for the file.
  CliExportWindow window(path, HistoryReport(path));
  TerminalProgressWindow progress(isatty(STDERR_FILENO) != 0);
  ScopedStatusBar statusBar(progress);
  ExportOutcome outcome = ExportHistoryCsv(
      output, window, force ? ReplaceRule::ReplaceAgreed : ReplaceRule::KeepExisting);
  progress.Hide();
  switch (outcome) {
    case ExportOutcome::Saved:
      return kExitOk;
    case ExportOutcome::Cancelled:
      WriteStderrLine("Export cancelled: " + output +
                      " holds the lines written before the cancel.");
      return kExitCancelled;
    case ExportOutcome::Failed:
      return kExitFailure;
  }
  return kExitFailure;
}

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "BinaryFile.h"
#include "Commands.h"
#include "ExportHistoryCsv.h"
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

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The same file when both exist; a name that does not exist yet is the same
// when both names lead to one place.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  std::error_code ecA;
  std::error_code ecB;
  const std::filesystem::path placeA = std::filesystem::weakly_canonical(a, ecA);
  const std::filesystem::path placeB = std::filesystem::weakly_canonical(b, ecB);
  return !ecA && !ecB && placeA == placeB;
}

// True when the output is the history file itself or one of its numbered data
// files, present or missing: --force never replaces a trend file, and a CSV
// written under a missing data file's name would be read back as that data
// file during the export.
bool IsTrendFileOf(const std::string& output, const std::string& historyPath) {
  if (SameFile(output, historyPath)) return true;
  std::string extension = FileExtension(output);
  if (!AllDigits(extension)) return false;
  return SameFile(output, StripExtension(historyPath) + "." + extension);
}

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

  std::error_code ec;
  bool outputExists = std::filesystem::exists(output, ec);
  if (IsTrendFileOf(output, path)) {
    WriteStderrLine((outputExists ? "Will not write over a trend file: "
                                  : "Will not write to the name of a trend file: ") +
                    output);
    return kExitFailure;
  }
  if (outputExists && !args.Has("--force")) {
    WriteStderrLine("Output file already exists: " + output + " (--force replaces it)");
    return kExitFailure;
  }

  InstallInterruptHandler();
  // The CSV file begins with the report the viewer would show for the file.
  CliExportWindow window(path, HistoryReport(path));
  TerminalProgressWindow progress(isatty(STDERR_FILENO) != 0);
  ScopedStatusBar statusBar(progress);
  ExportOutcome outcome = ExportHistoryCsv(output, window);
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

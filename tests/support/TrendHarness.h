#pragma once

// Drives the readers, the reports, the listing engine and the CSV export the
// way the viewer and its Save command do, on trend files that may be damaged in
// any way, and collects every broken promise as a violation: an exception that
// carries no error number, an unknown error number, a file left open, a trend
// file that changed, a failed export reported as saved, a listed line that
// differs from the plain reference listing. The fuzz targets abort on a
// violation; the robustness tests expect none.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ExportHistoryCsv.h"
#include "LineList.h"
#include "ListSamples.h"
#include "ProgressWindow.h"
#include "SampleList.h"
#include "TrendError.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace trendfuzz {

using trendwriter::TempDir;

// ---------------------------------------------------------------------------
// Stand-ins for the window parts the lower layers talk to.

// A progress window that never cancels and can look around at every update,
// while the engine holds its files open.
class WatchingProgress : public ProgressWindowBase {
 public:
  std::function<void()> onUpdate;

 protected:
  void ProcessEvents() override {
    if (onUpdate) onUpdate();
  }
};

// ---------------------------------------------------------------------------
// What the process holds open and what a folder holds.

// Open descriptors of this process, as the kernel counts them.
int CountOpenDescriptors();

// The access mode (O_RDONLY, O_WRONLY, O_RDWR) and target of every open
// descriptor whose target lies in `folder`.
struct OpenDescriptor {
  std::string target;
  int accessMode;
};
std::vector<OpenDescriptor> DescriptorsInto(const std::string& folder);

// The names in `folder`, sorted (one plain directory read).
std::vector<std::string> FolderNames(const std::string& folder);

// ---------------------------------------------------------------------------
// What one run found.

// One list-mode call: the page start asked for and used, how it ended, and the
// number of lines the list got.
struct PageResult {
  int32_t requested = 0;
  int32_t start = 0;
  bool returned = false;  // false: it raised a numbered error
  ListResult listed{0, ListEnding::Stopped};
  int64_t lines = 0;
  std::string lastLine;
};

struct RunResult {
  std::vector<int> errors;              // numbered errors raised, in order
  int reportError = 0;                  // the error that stopped the report, 0 if none
  std::vector<PageResult> pages;        // list-mode calls, in order
  std::vector<std::string> violations;  // broken promises; empty when all held
  std::string report;                   // the header report, when one was made
  std::vector<std::string> messages;    // every message box text, in order
  ExportOutcome outcome = ExportOutcome::Failed;

  void Violation(std::string what) { violations.push_back(std::move(what)); }
  bool Clean() const { return violations.empty(); }
  std::string Describe() const;
};

// Runs one stage; a numbered error is an accepted outcome, anything else that
// escapes is a violation.
template <class Stage>
bool RunStage(RunResult& result, const char* name, Stage&& stage) {
  try {
    stage();
    return true;
  } catch (const TrendError& e) {
    result.errors.push_back(e.Number());
    if (!IsKnownErrorNumber(e.Number())) {
      result.Violation(std::string(name) + ": unknown error number " + std::to_string(e.Number()));
    }
  } catch (const std::exception& e) {
    result.Violation(std::string(name) + ": exception without an error number: " + e.what());
  } catch (...) {
    result.Violation(std::string(name) + ": unknown exception");
  }
  return false;
}

// Checks that every file opened during a run was closed again: the program's
// own count of open files, and the descriptors themselves. A descriptor opened
// and not closed takes the lowest free number, so the guard compares which of
// the lowest kWatchedDescriptors numbers are open (one poll() call) rather
// than listing /proc/self/fd (a hundred times dearer, and the cost that
// dominated small fuzz inputs). Every kFullCountEvery-th guard also compares
// the whole count from /proc/self/fd, and so does any guard that starts with
// the watched numbers nearly all taken.
class OpenFilesGuard {
 public:
  static constexpr int kWatchedDescriptors = 64;
  static constexpr int kFullCountEvery = 64;

  OpenFilesGuard();
  void Check(RunResult& result, const char* when) const;

 private:
  int files_;
  uint64_t watched_;  // bit d: descriptor d is open
  int descriptors_;   // the whole count, or -1 when this guard does not take it
};

// Which of the descriptors 0 to 63 are open, bit d for descriptor d.
uint64_t OpenLowDescriptors();

// ---------------------------------------------------------------------------
// The three ways a trend file is used.

// A list-mode page as the viewer's open command lists it, compared with the
// reference listing of the same samples.
void ListPage(RunResult& result, const std::string& path, int32_t requestedStart, bool hideInvalid,
              bool mayCancel, ProgressWindow& progress, MessageSink& messages);

// Builds the report of the trend file at path as the viewer's open command does;
// the trend it opened goes to `opened` when one is given and the open returned.
void ReportStage(RunResult& result, const std::string& path, MessageSink& messages,
                 std::optional<OpenedTrend>* opened = nullptr);

// Opens a data file as the viewer does (report), lists its first page with
// every sample and its last page without the invalid ones, and writes all its
// samples as CSV lines into `csvPath`; every listing is compared with the
// reference listing. A given progress window replaces the quiet one for the run.
RunResult CheckDataFile(const std::string& path, const std::string& csvPath,
                        ProgressWindow* progress = nullptr);

// Opens a history file as the viewer does and builds its report.
RunResult CheckHistoryFile(const std::string& path);

// Saves the trend of the history file at hstPath to csvPath as the Save
// command does: the target checked first, then the export of the trend as it
// was opened, with the report the viewer would show (empty when it could not
// make one); a trend that does not load is shown as its "Error #" message.
// Checks the promises of the export.
RunResult CheckTrendExport(const std::string& hstPath, const std::string& csvPath,
                           ProgressWindow* progress = nullptr);

// ---------------------------------------------------------------------------
// A whole trend in one input: the history file, then up to three data files,
// each part after a marker. An empty data part stands for a missing data file.

inline constexpr std::string_view kPartMarker = "@KVNEXT@";
inline constexpr int kMaxDataParts = 3;
inline constexpr const char* kTrendName = "TREND";

std::vector<std::string_view> SplitTrendInput(std::string_view input);
std::string JoinTrendInput(const std::vector<std::string>& parts);

struct TrendFile {
  std::string path;
  std::string_view bytes;
};

// Lays the trend of one input out in `dir`: TREND.HST, then TREND.000 to
// TREND.002 for the data parts that are not empty; whatever else the folder
// holds is removed first.
std::vector<TrendFile> LayOutTrend(const TempDir& dir, std::string_view input);

// Lays the trend out, exports it (to TREND.csv beside it unless csvPath names
// another place), and checks that no trend file changed and nothing but the
// CSV file was written.
RunResult CheckTrendInput(const TempDir& dir, std::string_view input,
                          ProgressWindow* progress = nullptr, std::string csvPath = {});

// One data file input, written as TREND.000 and checked.
RunResult CheckDataInput(const TempDir& dir, std::string_view input);

// One history file input, written as TREND.HST and checked.
RunResult CheckHistoryInput(const TempDir& dir, std::string_view input);

}  // namespace trendfuzz

#pragma once

// Drives the readers, the reports, the listing engine and the CSV export the
// way the viewer and its Save command do, on trend files that may be damaged in
// any way, and collects every broken promise as a violation: an exception that
// carries no error number, an unknown error number, a file left open, a trend
// file that changed, a failed export reported as saved. The fuzz targets abort
// on a violation; the robustness tests expect none.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "BinaryFile.h"
#include "ExportHistoryCsv.h"
#include "ExportTarget.h"
#include "FileFaults.h"
#include "ListSamples.h"
#include "MessageBoxes.h"
#include "MessageRecorder.h"
#include "ProgressWindow.h"
#include "SampleList.h"
#include "TextFile.h"
#include "TrendError.h"
#include "TrendFileOpening.h"

namespace trendfuzz {

// ---------------------------------------------------------------------------
// Stand-ins for the window parts the lower layers talk to.

// Records every message and answers OK, as a user clicking through would.
using RecordingBoxes = testsupport::RecordingBoxes;

// Installs a message box recorder for one scope.
class ScopedBoxes {
 public:
  explicit ScopedBoxes(MessageBoxes* boxes) { SetMessageBoxes(boxes); }
  ~ScopedBoxes() { SetMessageBoxes(nullptr); }
  ScopedBoxes(const ScopedBoxes&) = delete;
  ScopedBoxes& operator=(const ScopedBoxes&) = delete;
};

// Keeps the count of lines instead of the lines (a page holds up to 32,768).
class CountingList : public SampleList {
 public:
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }
  void Clear() override { lines = 0; }
  void AddItem(std::string_view line) override {
    ++lines;
    last.assign(line);
  }
  int64_t lines = 0;
  std::string last;

 private:
  bool visible_ = true;
};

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

class ScopedStatusBar {
 public:
  explicit ScopedStatusBar(ProgressWindow* window) { SetStatusBar(window); }
  ~ScopedStatusBar() { SetStatusBar(nullptr); }
  ScopedStatusBar(const ScopedStatusBar&) = delete;
  ScopedStatusBar& operator=(const ScopedStatusBar&) = delete;
};

// The viewer window as the export sees it.
class FixedExportWindow : public ExportWindow {
 public:
  FixedExportWindow(std::string fileBox, std::string report)
      : fileBox_(std::move(fileBox)), report_(std::move(report)) {}
  std::string FileBoxText() const override { return fileBox_; }
  std::string ReportText() const override { return report_; }
  void SetBusyPointer(bool busy) override {
    busy_ = busy;
    if (busy) ++busyCalls;
  }
  bool Busy() const { return busy_; }
  int busyCalls = 0;

 private:
  std::string fileBox_;
  std::string report_;
  bool busy_ = false;
};

// ---------------------------------------------------------------------------
// File helpers.

// Open descriptors of this process, as the kernel counts them.
inline int CountOpenDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    --count;  // the descriptor of the listing itself
  }
  return count;
}

// The access mode (O_RDONLY, O_WRONLY, O_RDWR) and target of every open
// descriptor whose target lies in `folder`.
struct OpenDescriptor {
  std::string target;
  int accessMode;
};
inline std::vector<OpenDescriptor> DescriptorsInto(const std::string& folder) {
  std::vector<OpenDescriptor> found;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return found;
  const std::string prefix = folder + "/";
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::string_view(target).rfind(prefix, 0) != 0) continue;
    const int flags = ::fcntl(std::atoi(entry->d_name), F_GETFL);
    found.push_back({target, flags < 0 ? -1 : (flags & O_ACCMODE)});
  }
  ::closedir(dir);
  return found;
}

inline bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

inline bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  ::close(fd);
  return got == 0;
}

inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder of its own under the temporary folder, emptied and removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) base = tmp;
    std::string pattern = base + "/korvane-robust-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  // Removes everything inside, keeps the folder.
  void Empty() const {
    for (const std::string& name : FolderNames(path_)) {
      std::error_code ec;
      std::filesystem::remove_all(PathOf(name), ec);
    }
  }

 private:
  std::string path_;
};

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
  std::string Describe() const {
    std::string text;
    for (const std::string& v : violations) text += v + "\n";
    return text;
  }
};

inline bool IsKnownErrorNumber(int number) {
  switch (number) {
    case kErrOutOfMemory:
    case kErrInvalidCall:
    case kErrOverflow:
    case kErrSubscript:
    case kErrBadFileNameOrNumber:
    case kErrFileNotFound:
    case kErrDeviceIO:
    case kErrFileAlreadyExists:
    case kErrDiskFull:
    case kErrPermissionDenied:
    case kErrPathFileAccess:
      return true;
    default:
      return false;
  }
}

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

// Checks that every file opened during a run was closed again.
class OpenFilesGuard {
 public:
  OpenFilesGuard() : files_(OpenFileCount()), descriptors_(CountOpenDescriptors()) {}
  void Check(RunResult& result, const char* when) const {
    if (OpenFileCount() != files_) {
      result.Violation(std::string(when) + ": OpenFileCount " + std::to_string(OpenFileCount()) +
                       ", was " + std::to_string(files_));
    }
    if (CountOpenDescriptors() != descriptors_) {
      result.Violation(std::string(when) + ": open descriptors " +
                       std::to_string(CountOpenDescriptors()) + ", were " +
                       std::to_string(descriptors_));
    }
  }

 private:
  int files_;
  int descriptors_;
};

// ---------------------------------------------------------------------------
// The three ways a trend file is used.

// A list-mode page as the viewer's open command lists it.
inline void ListPage(RunResult& result, const std::string& path, int32_t requestedStart,
                     bool hideInvalid, bool mayCancel) {
  CountingList list;
  PageResult page;
  page.requested = requestedStart;
  page.start = requestedStart;
  page.returned = RunStage(result, "list", [&] {
    BinaryFile file(path);
    LoadTrendFile(path, file);
    page.listed = ListSamples(CurrentDataFile, &list, page.start, file, nullptr, 0, 0, hideInvalid);
  });
  page.lines = list.lines;
  page.lastLine = list.last;
  if (!list.Visible()) result.Violation("list left invisible");
  if (list.lines > kPageSize) result.Violation("a page of more than 32768 lines");
  if (page.returned && page.listed.Ending == ListEnding::Completed) {
    if (page.start < 1 || (page.start - 1) % kPageSize != 0) {
      result.Violation("page start " + std::to_string(page.start) + " is no page start");
    }
    if (list.lines == 0) result.Violation("a completed page without any line");
  }
  if (page.returned && page.listed.Ending == ListEnding::Cancelled && !mayCancel) {
    result.Violation("cancelled without a cancel");
  }
  result.pages.push_back(std::move(page));
}

// Builds the report of the trend file at path as the viewer's open command does.
inline void ReportStage(RunResult& result, const std::string& path) {
  const bool returned = RunStage(result, "report", [&] {
    BinaryFile file(path);
    result.report = DescribeTrendFile(path, file);
    if (result.report.empty()) result.Violation("empty report");
  });
  if (!returned) result.reportError = result.errors.empty() ? -1 : result.errors.back();
}

// Opens a data file as the viewer does (report), lists its first page with
// every sample and its last page without the invalid ones, and writes all its
// samples as CSV lines into `csvPath`. A given progress window replaces the
// quiet one for the run.
inline RunResult CheckDataFile(const std::string& path, const std::string& csvPath,
                               ProgressWindow* progress = nullptr) {
  RunResult result;
  RecordingBoxes boxes;
  WatchingProgress quiet;
  ProgressWindow& window = progress ? *progress : quiet;
  {
    ScopedBoxes installed(&boxes);
    ScopedStatusBar bar(&window);
    OpenFilesGuard guard;
    ReportStage(result, path);
    ListPage(result, path, 1, false, progress != nullptr);
    ListPage(result, path, -1, true, progress != nullptr);
    RunStage(result, "export lines", [&] {
      BinaryFile file(path);
      LoadTrendFile(path, file);
      TextFile out(csvPath);
      int32_t start = 1;
      const ListResult listed = ListSamples(CurrentDataFile, nullptr, start, file, &out, 1, 1, true);
      out.Close();
      if (listed.Ending == ListEnding::Cancelled && !progress) {
        result.Violation("cancelled without a cancel");
      }
    });
    window.Hide();
    guard.Check(result, "after the data file");
  }
  result.messages = boxes.Texts();
  return result;
}

// Opens a history file as the viewer does and builds its report.
inline RunResult CheckHistoryFile(const std::string& path) {
  RunResult result;
  RecordingBoxes boxes;
  {
    ScopedBoxes installed(&boxes);
    OpenFilesGuard guard;
    ReportStage(result, path);
    guard.Check(result, "after the history file");
  }
  result.messages = boxes.Texts();
  return result;
}

// Saves the trend of the history file at hstPath to csvPath as the Save
// command does, with the report the viewer would show (empty when it could not
// make one), and checks the promises of the export.
inline RunResult CheckTrendExport(const std::string& hstPath, const std::string& csvPath,
                                  ProgressWindow* progress = nullptr) {
  RunResult result;
  RecordingBoxes boxes;
  WatchingProgress quiet;
  ProgressWindow& window = progress ? *progress : quiet;
  {
    ScopedBoxes installed(&boxes);
    ScopedStatusBar bar(&window);
    OpenFilesGuard guard;
    ReportStage(result, hstPath);
    const std::size_t messagesBefore = boxes.shown.size();
    FixedExportWindow exportWindow(hstPath, result.report);
    // A place the export refuses is reported by its refusal, not by a number.
    const std::string refusal = CheckExportTarget(csvPath, hstPath).refusal;
    const bool returned = RunStage(
        result, "export", [&] { result.outcome = ExportHistoryCsv(csvPath, exportWindow); });
    if (!returned) result.Violation("the export let an error through instead of reporting it");
    guard.Check(result, "after the export");

    const std::string saved = "Saved data to: " + csvPath;
    const std::vector<std::string> shownTexts = boxes.Texts();
    const std::vector<std::string> exportMessages(shownTexts.begin() + messagesBefore,
                                                  shownTexts.end());
    const auto savedShown =
        std::count_if(exportMessages.begin(), exportMessages.end(),
                      [](const std::string& t) { return t.rfind("Saved data to: ", 0) == 0; });
    const bool errorShown =
        std::any_of(exportMessages.begin(), exportMessages.end(), [&](const std::string& t) {
          return t.rfind("Error #", 0) == 0 || (!refusal.empty() && t == refusal);
        });
    switch (result.outcome) {
      case ExportOutcome::Saved: {
        if (savedShown != 1 || exportMessages.back() != saved) {
          result.Violation("saved without the closing \"Saved data to: \" message");
        }
        if (errorShown) result.Violation("an error was shown and the export still saved");
        struct stat st {};
        if (::stat(csvPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
          result.Violation("saved, but there is no CSV file");
        }
        break;
      }
      case ExportOutcome::Failed:
        if (savedShown != 0) result.Violation("a failed export was reported as saved");
        if (!errorShown) result.Violation("a failed export showed no \"Error #\" message");
        break;
      case ExportOutcome::Cancelled:
        if (!progress) result.Violation("cancelled without a cancel");
        if (savedShown != 0) result.Violation("a cancelled export was reported as saved");
        break;
    }
    if (exportWindow.Busy()) result.Violation("busy pointer left on");
    if (window.Visible()) result.Violation("progress window left visible");
  }
  result.messages = boxes.Texts();
  return result;
}

// ---------------------------------------------------------------------------
// A whole trend in one input: the history file, then up to three data files,
// each part after a marker. An empty data part stands for a missing data file.

inline constexpr std::string_view kPartMarker = "@KVNEXT@";
inline constexpr int kMaxDataParts = 3;
inline constexpr const char* kTrendName = "TREND";

inline std::vector<std::string_view> SplitTrendInput(std::string_view input) {
  std::vector<std::string_view> parts;
  while (static_cast<int>(parts.size()) < kMaxDataParts) {
    const std::size_t at = input.find(kPartMarker);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kPartMarker.size());
  }
  parts.push_back(input);
  return parts;
}

inline std::string JoinTrendInput(const std::vector<std::string>& parts) {
  std::string input;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) input += kPartMarker;
    input += parts[i];
  }
  return input;
}

inline std::string DataFileName(int index) {
  const std::string digits = std::to_string(index);
  const std::string zeros(digits.size() < 3 ? 3 - digits.size() : 0, '0');
  return std::string(kTrendName) + "." + zeros + digits;
}

struct TrendFile {
  std::string path;
  std::string_view bytes;
};

// Lays the trend of one input out in `dir`, emptied first: TREND.HST, then
// TREND.000 to TREND.002 for the data parts that are not empty.
inline std::vector<TrendFile> LayOutTrend(const ScratchDir& dir, std::string_view input) {
  dir.Empty();
  const std::vector<std::string_view> parts = SplitTrendInput(input);
  std::vector<TrendFile> files;
  files.push_back({dir.PathOf(std::string(kTrendName) + ".HST"), parts[0]});
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (!parts[i].empty()) files.push_back({dir.PathOf(DataFileName(int(i) - 1)), parts[i]});
  }
  for (const TrendFile& file : files) WriteWholeFile(file.path, file.bytes);
  return files;
}

// Lays the trend out, exports it (to TREND.csv beside it unless csvPath names
// another place), and checks that no trend file changed and nothing but the
// CSV file was written.
inline RunResult CheckTrendInput(const ScratchDir& dir, std::string_view input,
                                 ProgressWindow* progress = nullptr, std::string csvPath = {}) {
  const std::vector<TrendFile> files = LayOutTrend(dir, input);
  const std::vector<std::string> namesBefore = FolderNames(dir.Path());

  const std::string csvName = std::string(kTrendName) + ".csv";
  if (csvPath.empty()) csvPath = dir.PathOf(csvName);
  RunResult result = CheckTrendExport(files[0].path, csvPath, progress);

  std::string now;
  for (const TrendFile& file : files) {
    if (!ReadWholeFile(file.path, now) || now != file.bytes) {
      result.Violation("trend file changed: " + file.path);
    }
  }
  std::vector<std::string> namesAfter = FolderNames(dir.Path());
  namesAfter.erase(std::remove(namesAfter.begin(), namesAfter.end(), csvName), namesAfter.end());
  if (namesAfter != namesBefore) result.Violation("the export left files other than its CSV");
  return result;
}

// One data file input, written as TREND.000 and checked.
inline RunResult CheckDataInput(const ScratchDir& dir, std::string_view input) {
  const std::string path = dir.PathOf(DataFileName(0));
  WriteWholeFile(path, input);
  RunResult result = CheckDataFile(path, dir.PathOf("lines.csv"));
  std::string now;
  if (!ReadWholeFile(path, now) || now != input) result.Violation("data file changed");
  return result;
}

// One history file input, written as TREND.HST and checked.
inline RunResult CheckHistoryInput(const ScratchDir& dir, std::string_view input) {
  const std::string path = dir.PathOf(std::string(kTrendName) + ".HST");
  WriteWholeFile(path, input);
  RunResult result = CheckHistoryFile(path);
  std::string now;
  if (!ReadWholeFile(path, now) || now != input) result.Violation("history file changed");
  return result;
}

}  // namespace trendfuzz

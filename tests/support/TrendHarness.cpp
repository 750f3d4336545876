#include "TrendHarness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "BinaryFile.h"
#include "DataFileCsv.h"
#include "ExportHistoryCsv.h"
#include "ExportTarget.h"
#include "FileFaults.h"
#include "MessageRecorder.h"
#include "ReferenceListing.h"
#include "TextFile.h"
#include "TrendFileOpening.h"

namespace trendfuzz {

using trendwriter::FileHoldsBytes;
using trendwriter::ReadFileBytes;
using trendwriter::RewriteFileBytes;

namespace {

// Calls visit(name) for every entry of `folder` but "." and "..", in the
// order the folder gives them; false when it cannot be opened. Read with
// getdents64 into a buffer on the stack: opendir() allocates 32 KiB for each
// listing, fresh memory under the sanitizer's allocator, and the trend target
// lists its folder twice an input.
template <class Visit>
bool VisitFolder(const char* folder, Visit&& visit) {
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(dirent64) char buffer[4096];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") visit(name);
    }
  }
  ::close(fd);
  return true;
}

}  // namespace

int CountOpenDescriptors() {
  int count = 0;
  if (!VisitFolder("/proc/self/fd", [&](std::string_view) { ++count; })) return 0;
  return count - 1;  // the descriptor of the listing itself
}

std::vector<OpenDescriptor> DescriptorsInto(const std::string& folder) {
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

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  VisitFolder(folder.c_str(), [&](std::string_view name) { names.emplace_back(name); });
  std::sort(names.begin(), names.end());
  return names;
}

uint64_t OpenLowDescriptors() {
  pollfd polled[OpenFilesGuard::kWatchedDescriptors];
  for (int fd = 0; fd < OpenFilesGuard::kWatchedDescriptors; ++fd) polled[fd] = {fd, 0, 0};
  // With no events asked for and no wait, poll() only tells closed numbers
  // (POLLNVAL) from open ones.
  ::poll(polled, OpenFilesGuard::kWatchedDescriptors, 0);
  uint64_t open = 0;
  for (int fd = 0; fd < OpenFilesGuard::kWatchedDescriptors; ++fd) {
    if (!(polled[fd].revents & POLLNVAL)) open |= uint64_t{1} << fd;
  }
  return open;
}

std::string RunResult::Describe() const {
  std::string text;
  for (const std::string& v : violations) text += v + "\n";
  return text;
}

OpenFilesGuard::OpenFilesGuard()
    : files_(OpenFileCount()), watched_(OpenLowDescriptors()), descriptors_(-1) {
  static unsigned guards = 0;
  // Descriptors opened during the run land above the watched ones once fewer
  // than a run's worth of them are free.
  const bool nearlyFull = std::popcount(watched_) > kWatchedDescriptors - 16;
  if (guards++ % kFullCountEvery == 0 || nearlyFull) descriptors_ = CountOpenDescriptors();
}

void OpenFilesGuard::Check(RunResult& result, const char* when) const {
  if (OpenFileCount() != files_) {
    result.Violation(std::string(when) + ": OpenFileCount " + std::to_string(OpenFileCount()) +
                     ", was " + std::to_string(files_));
  }
  const uint64_t watched = OpenLowDescriptors();
  for (int fd = 0; fd < kWatchedDescriptors; ++fd) {
    const bool was = (watched_ >> fd) & 1;
    const bool is = (watched >> fd) & 1;
    if (was != is) {
      result.Violation(std::string(when) + ": descriptor " + std::to_string(fd) +
                       (is ? " left open" : " closed, though the run did not open it"));
    }
  }
  if (descriptors_ >= 0 && CountOpenDescriptors() != descriptors_) {
    result.Violation(std::string(when) + ": open descriptors " +
                     std::to_string(CountOpenDescriptors()) + ", were " +
                     std::to_string(descriptors_));
  }
}

// ---------------------------------------------------------------------------
// The listing against the reference.

namespace {

// A line for a violation message: control characters shown, cut to a length
// one can read.
std::string Shown(std::string_view line) {
  std::string out;
  for (const char c : line.substr(0, 200)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// How one engine call ended.
struct EngineRun {
  bool returned = false;  // false: it raised the numbered error `error`
  int error = 0;
  ListEnding ending = ListEnding::Stopped;
  int32_t value = 0;
};

// The reference lines of one range, made once for the calls of one data file
// that list the same samples (the first page, the last page and the CSV lines
// of a file of up to a page). The file's bytes do not change between them.
struct ReferenceMemo {
  bool made = false;
  int32_t first = 0, last = 0;
  testsupport::ReferenceSamples samples;
};

// The engine's lines for samples first..last against the reference made from
// the blocks the engine read: the same lines, and the same error, stop or
// sample count. Lines are strings or views of a text read back.
template <class Line>
void CompareWithReference(RunResult& result, const char* what, const EngineRun& run,
                          const std::vector<Line>& lines, const clsDataFile& data, int32_t first,
                          int32_t last, bool hide, bool csv, ReferenceMemo& memo) {
  if (!testsupport::ReferenceCanList(data, first, last)) return;
  try {
    if (!memo.made || memo.first != first || memo.last != last) {
      memo.samples = testsupport::ReferenceSampleLines(data, first, last);
      memo.made = true;
      memo.first = first;
      memo.last = last;
    }
  } catch (const std::exception& e) {
    result.Violation(std::string(what) + ": the reference listing failed: " + e.what());
    return;
  }
  const testsupport::ReferenceSamples& ref = memo.samples;
  if (!ref.loaded) return;
  const std::string where = std::string(what) + " " + std::to_string(first) + ".." +
                            std::to_string(last) + (hide ? " without invalid samples" : "");
  if (run.returned && run.ending == ListEnding::Cancelled) return;  // a cancel ends it anywhere
  if (run.returned && run.ending == ListEnding::Stopped) {
    if (!ref.stopped) result.Violation(where + ": the engine stopped, the reference did not");
    return;
  }
  if (ref.stopped) {
    result.Violation(where + ": the reference stopped, the engine did not");
    return;
  }
  if (!run.returned && run.error != ref.error) {
    result.Violation(where + ": the engine raised " + std::to_string(run.error) +
                     ", the reference " + std::to_string(ref.error));
  } else if (run.returned && ref.error != 0) {
    result.Violation(where + ": the reference raised " + std::to_string(ref.error) +
                     ", the engine completed");
  }
  if (run.returned && run.value != testsupport::ReferenceSampleCount(data)) {
    result.Violation(where + ": the engine counted " + std::to_string(run.value) + " samples");
  }
  // The reference's lines in the form asked for, each compared as it is made.
  std::size_t refLines = 0;
  bool differ = false;
  testsupport::VisitReferenceForm(ref, hide, csv, [&](std::string_view refLine) {
    const std::size_t i = refLines++;
    if (i < lines.size() && std::string_view(lines[i]) != refLine) {
      result.Violation(where + ": line " + std::to_string(i + 1) + " is \"" + Shown(lines[i]) +
                       "\", the reference has \"" + Shown(refLine) + "\"");
      differ = true;
      return false;
    }
    return true;
  });
  if (!differ && lines.size() != refLines) {
    result.Violation(where + ": " + std::to_string(lines.size()) + " lines, the reference has " +
                     std::to_string(refLines));
  }
}

EngineRun RunEngine(RunResult& result, const char* name, const std::function<ListResult()>& call) {
  EngineRun run;
  const std::size_t errorsBefore = result.errors.size();
  run.returned = RunStage(result, name, [&] {
    const ListResult listed = call();
    run.ending = listed.Ending;
    run.value = listed.Value;
  });
  if (!run.returned && result.errors.size() > errorsBefore) run.error = result.errors.back();
  return run;
}

// The lines of a CSV file, each ended by CR LF, as views into its text; a
// violation for bytes after the last CR LF.
std::vector<std::string_view> CsvLines(RunResult& result, std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", at)) {
    lines.push_back(text.substr(at, p - at));
    at = p + 2;
  }
  if (at != text.size()) result.Violation("the CSV lines end without CR LF");
  return lines;
}

}  // namespace

namespace {

void ListPage(RunResult& result, const std::string& path, int32_t requestedStart, bool hideInvalid,
              bool mayCancel, ReferenceMemo& memo, ProgressWindow& progress,
              MessageSink& messages) {
  LineList list;
  PageResult page;
  page.requested = requestedStart;
  page.start = requestedStart;
  std::shared_ptr<clsDataFile> data;  // the data file the engine lists, once loaded
  const EngineRun run = RunEngine(result, "list", [&] {
    BinaryFile file(path);
    data = LoadTrendFile(path, file, messages).data;
    return ListSamples(data, list, page.start, file, hideInvalid, progress, messages);
  });
  page.returned = run.returned;
  page.listed = {run.value, run.ending};
  page.lines = static_cast<int64_t>(list.Count());
  if (list.Count() > 0) page.lastLine = list.Line(list.Count() - 1);
  if (!list.Visible()) result.Violation("list left invisible");
  if (list.Count() > kPageSize) result.Violation("a page of more than 32768 lines");
  if (page.returned && page.listed.Ending == ListEnding::Completed) {
    if (page.start < 1 || (page.start - 1) % kPageSize != 0) {
      result.Violation("page start " + std::to_string(page.start) + " is no page start");
    }
    if (list.Count() == 0) result.Violation("a completed page without any line");
  }
  if (page.returned && page.listed.Ending == ListEnding::Cancelled && !mayCancel) {
    result.Violation("cancelled without a cancel");
  }
  // The page the engine chose: a start it gave back, up to a page of samples.
  if (data && data->header() && page.start >= 1) {
    const int32_t count = testsupport::ReferenceSampleCount(*data);
    const int32_t last =
        static_cast<int32_t>(std::min<int64_t>(int64_t{page.start} + kPageSize - 1, count));
    CompareWithReference(result, "list page", run, list.Lines(), *data, page.start, last,
                         hideInvalid, false, memo);
  }
  result.pages.push_back(std::move(page));
}

}  // namespace

void ListPage(RunResult& result, const std::string& path, int32_t requestedStart, bool hideInvalid,
              bool mayCancel, ProgressWindow& progress, MessageSink& messages) {
  ReferenceMemo memo;
  ListPage(result, path, requestedStart, hideInvalid, mayCancel, memo, progress, messages);
}

void ReportStage(RunResult& result, const std::string& path, MessageSink& messages,
                 std::optional<OpenedTrend>* opened) {
  const bool returned = RunStage(result, "report", [&] {
    BinaryFile file(path);
    OpenedTrend trend = OpenTrendFile(path, file, messages);
    result.report = trend.report;
    if (result.report.empty()) result.Violation("empty report");
    if (opened) *opened = std::move(trend);
  });
  if (!returned) result.reportError = result.errors.empty() ? -1 : result.errors.back();
}

RunResult CheckDataFile(const std::string& path, const std::string& csvPath,
                        ProgressWindow* progress) {
  RunResult result;
  testsupport::MessageRecorder boxes;
  WatchingProgress quiet;
  ProgressWindow& window = progress ? *progress : quiet;
  {
    OpenFilesGuard guard;
    ReferenceMemo memo;
    ReportStage(result, path, boxes);
    ListPage(result, path, 1, false, progress != nullptr, memo, window, boxes);
    ListPage(result, path, -1, true, progress != nullptr, memo, window, boxes);
    std::shared_ptr<clsDataFile> data;
    bool written = false;
    const EngineRun run = RunEngine(result, "export lines", [&] {
      BinaryFile file(path);
      data = LoadTrendFile(path, file, boxes).data;
      TextFile out(csvPath);
      written = true;
      const ListResult listed = ExportDataFileCsv(data, file, out, 1, 1, true, window, boxes);
      out.Close();
      return listed;
    });
    if (run.returned && run.ending == ListEnding::Cancelled && !progress) {
      result.Violation("cancelled without a cancel");
    }
    // What reached a regular file can be read back (not what went to a device).
    struct stat st {};
    const bool regular = ::stat(csvPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (data && data->header() && written && regular) {
      std::string text;
      if (!ReadFileBytes(csvPath, text)) result.Violation("the CSV lines cannot be read back");
      CompareWithReference(result, "CSV lines", run, CsvLines(result, text), *data, 1,
                           testsupport::ReferenceSampleCount(*data), true, true, memo);
    }
    window.Hide();
    guard.Check(result, "after the data file");
  }
  result.messages = boxes.Texts();
  return result;
}

RunResult CheckHistoryFile(const std::string& path) {
  RunResult result;
  testsupport::MessageRecorder boxes;
  {
    OpenFilesGuard guard;
    ReportStage(result, path, boxes);
    guard.Check(result, "after the history file");
  }
  result.messages = boxes.Texts();
  return result;
}

RunResult CheckTrendExport(const std::string& hstPath, const std::string& csvPath,
                           ProgressWindow* progress) {
  RunResult result;
  testsupport::MessageRecorder boxes;
  WatchingProgress quiet;
  ProgressWindow& window = progress ? *progress : quiet;
  {
    OpenFilesGuard guard;
    std::optional<OpenedTrend> opened;
    ReportStage(result, hstPath, boxes, IsHistoryFileName(hstPath) ? &opened : nullptr);
    const std::size_t messagesBefore = boxes.shown.size();
    // A place the export refuses is reported by its refusal, not by a number.
    const std::string refusal = CheckExportTarget(csvPath, hstPath).refusal;
    const bool returned = RunStage(result, "export", [&] {
      if (!refusal.empty()) {
        MsgBox(boxes, refusal, MsgButtons::Ok, MsgIcon::Error);
        result.outcome = ExportOutcome::Failed;
        return;
      }
      // The trend as the open made it, as the viewer's Save takes it (loading
      // a history file shows no message, and its bytes have not changed since);
      // loaded here when the open did not return it.
      OpenedTrend trend;
      if (opened) {
        trend = std::move(*opened);
      } else {
        try {
          trend = LoadTrendFile(hstPath, boxes);
        } catch (const TrendError& e) {
          MsgBox(boxes, e.Message());
          result.outcome = ExportOutcome::Failed;
          return;
        }
      }
      trend.report = result.report;
      result.outcome = ExportHistoryCsv(ExportRequestOf(trend, csvPath), window, boxes);
    });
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
        // After the path, the data files that are missing or cut short, a line each.
        const std::string& last = exportMessages.back();
        if (savedShown != 1 || (last != saved && last.rfind(saved + "\n", 0) != 0)) {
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
      case ExportOutcome::CancelledOldKept:
        if (!progress) result.Violation("cancelled without a cancel");
        if (savedShown != 0) result.Violation("a cancelled export was reported as saved");
        break;
    }
    if (window.Visible()) result.Violation("progress window left visible");
  }
  result.messages = boxes.Texts();
  return result;
}

// ---------------------------------------------------------------------------
// Whole trends.

std::vector<std::string_view> SplitTrendInput(std::string_view input) {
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

std::string JoinTrendInput(const std::vector<std::string>& parts) {
  std::string input;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) input += kPartMarker;
    input += parts[i];
  }
  return input;
}

std::vector<TrendFile> LayOutTrend(const TempDir& dir, std::string_view input) {
  const std::vector<std::string_view> parts = SplitTrendInput(input);
  std::vector<std::string> names{std::string(kTrendName) + ".HST"};
  std::vector<std::string_view> bytes{parts[0]};
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    names.push_back(DataFileName(kTrendName, int(i) - 1));
    bytes.push_back(parts[i]);
  }
  // What the last input left is overwritten in place; anything else goes.
  for (const std::string& name : FolderNames(dir.Path())) {
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    // Mostly the last CSV: unlinked; a folder goes with what it holds.
    const std::string path = dir.PathOf(name);
    if (::unlink(path.c_str()) == 0 || errno != EISDIR) continue;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::vector<TrendFile> files;
  for (std::size_t i = 0; i < names.size(); ++i) {
    files.push_back({dir.PathOf(names[i]), bytes[i]});
    RewriteFileBytes(files.back().path, bytes[i]);
  }
  return files;
}

RunResult CheckTrendInput(const TempDir& dir, std::string_view input, ProgressWindow* progress,
                          std::string csvPath) {
  const std::vector<TrendFile> files = LayOutTrend(dir, input);
  std::vector<std::string> namesBefore;
  for (const TrendFile& file : files) {
    namesBefore.push_back(std::filesystem::path(file.path).filename().string());
  }
  std::sort(namesBefore.begin(), namesBefore.end());

  const std::string csvName = std::string(kTrendName) + ".csv";
  if (csvPath.empty()) csvPath = dir.PathOf(csvName);
  RunResult result = CheckTrendExport(files[0].path, csvPath, progress);

  for (const TrendFile& file : files) {
    if (!FileHoldsBytes(file.path, file.bytes))
      result.Violation("trend file changed: " + file.path);
  }
  std::vector<std::string> namesAfter = FolderNames(dir.Path());
  namesAfter.erase(std::remove(namesAfter.begin(), namesAfter.end(), csvName), namesAfter.end());
  if (namesAfter != namesBefore) result.Violation("the export left files other than its CSV");
  return result;
}

RunResult CheckDataInput(const TempDir& dir, std::string_view input) {
  const std::string path = dir.PathOf(DataFileName(kTrendName, 0));
  RewriteFileBytes(path, input);
  RunResult result = CheckDataFile(path, dir.PathOf("lines.csv"));
  if (!FileHoldsBytes(path, input)) result.Violation("data file changed");
  return result;
}

RunResult CheckHistoryInput(const TempDir& dir, std::string_view input) {
  const std::string path = dir.PathOf(std::string(kTrendName) + ".HST");
  RewriteFileBytes(path, input);
  RunResult result = CheckHistoryFile(path);
  if (!FileHoldsBytes(path, input)) result.Violation("history file changed");
  return result;
}

}  // namespace trendfuzz

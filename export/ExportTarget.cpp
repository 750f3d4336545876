#include "ExportTarget.h"

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "FileTools.h"
#include "TrendDataFiles.h"

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The trend file's own name, or the name of another file of its trend: its
// name without the extension, ".", and a number (a data file) or "hst" in any
// case (the history file, for a data file taken alone).
bool IsTrendName(std::string_view name, std::string_view trendName) {
  if (name == trendName) return true;
  const std::string stem = StripExtension(trendName);
  if (name.size() <= stem.size() + 1 || name.substr(0, stem.size()) != stem ||
      name[stem.size()] != '.') {
    return false;
  }
  const std::string_view extension = name.substr(stem.size() + 1);
  return AllDigits(extension) ||
         (extension.find('.') == std::string_view::npos && IsHistoryFileName(name));
}

bool SameObject(const PathState& a, const PathState& b) {
  return a.kind != PathState::Kind::Missing && b.kind != PathState::Kind::Missing &&
         a.device == b.device && a.inode == b.inode;
}

// Whether the existing file at the target is the history file or one of the
// trend's data files that are there now.
bool IsExistingTrendFile(const PathState& target, const std::string& historyPath,
                         const std::string& trendFolder) {
  if (target.kind == PathState::Kind::Missing) return false;
  if (SameObject(target, InspectPath(historyPath))) return true;
  const std::string historyName = FileNameOf(historyPath);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(trendFolder, ec)) {
    const std::string name = entry.path().filename().string();
    if (IsTrendName(name, historyName) && SameObject(target, InspectPath(entry.path().string()))) {
      return true;
    }
  }
  return false;
}

// Whether writing to the target would land on a trend file's name.
bool LeadsToTrendName(const std::string& csvPath, const std::string& historyPath,
                      const std::string& trendFolder) {
  const std::string landing = ResolvedPath(csvPath);
  if (landing.empty()) return false;
  if (landing == ResolvedPath(historyPath)) return true;
  return FolderOf(landing) == trendFolder &&
         IsTrendName(FileNameOf(landing), FileNameOf(historyPath));
}

std::string KindRefusal(PathState::Kind kind) {
  switch (kind) {
    case PathState::Kind::Folder:
      return "it is a folder";
    case PathState::Kind::Pipe:
      return "it is a named pipe (FIFO)";
    case PathState::Kind::Device:
      return "it is a device";
    case PathState::Kind::Socket:
      return "it is a socket";
    case PathState::Kind::Other:
      return "it is not a regular file";
    case PathState::Kind::Missing:
    case PathState::Kind::RegularFile:
      break;
  }
  return {};
}

}  // namespace

ExportTarget CheckExportTarget(const std::string& csvPath, const std::string& historyPath) {
  ExportTarget target;
  target.path = csvPath;
  const PathState state = InspectPath(csvPath);
  if (state.error == ENAMETOOLONG) {
    target.refusal = "File name too long: " + csvPath;
    return target;
  }
  const std::string trendFolder = ResolvedPath(FolderOf(historyPath));
  if (IsExistingTrendFile(state, historyPath, trendFolder)) {
    target.refusal = "Will not write over a trend file: " + csvPath;
    return target;
  }
  if (LeadsToTrendName(csvPath, historyPath, trendFolder)) {
    target.refusal =
        (state.kind == PathState::Kind::Missing ? "Will not write to the name of a trend file: "
                                                : "Will not write over a trend file: ") +
        csvPath;
    return target;
  }
  const std::string kind = KindRefusal(state.kind);
  if (!kind.empty()) {
    target.refusal = "Will not write to " + csvPath + ": " + kind;
    return target;
  }
  target.exists = state.exists;
  return target;
}

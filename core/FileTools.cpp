#include "FileTools.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileFaults.h"
#include "TrendError.h"

namespace {

bool IsRegularFile(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// A path that a C call would cut short at an embedded NUL names some other file.
bool UsablePath(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

}  // namespace

std::string FileExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(path.substr(dot + 1));
}

std::string StripExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t separator = path.find_last_of(kPathSeparators);
  if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator)) {
    return std::string(path.substr(0, dot));
  }
  return std::string(path);
}

std::string FileNameOf(std::string_view path) {
  const std::size_t separator = path.find_last_of(kPathSeparators);
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string FolderOf(std::string_view path) {
  const std::size_t separator = path.find_last_of(kPathSeparators);
  if (separator == std::string_view::npos) return ".";
  return std::string(separator == 0 ? path.substr(0, 1) : path.substr(0, separator));
}

bool FileExists(const std::string& path) {
  if (!UsablePath(path)) return false;
  // The literal name first: a real file whose name holds "*", "?" or "["
  // must be found even though the pattern would not match it.
  if (IsRegularFile(path.c_str())) return true;
  glob_t matches{};
  // Backslash is an ordinary file-name character here, not an escape.
  const int rc = ::glob(path.c_str(), GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &matches);
  bool found = false;
  if (rc == 0) {
    for (std::size_t i = 0; i < matches.gl_pathc && !found; ++i) {
      found = IsRegularFile(matches.gl_pathv[i]);
    }
  }
  ::globfree(&matches);
  return found;
}

int NewFileRefusal(const std::string& path) {
  if (!UsablePath(path)) return kErrBadFileNameOrNumber;
  if (FileFaults::refuseCreate) {
    if (const int err = FileFaults::refuseCreate(path)) return ErrorNumberFromErrno(err);
  }
  const std::string folder = FolderOf(path);
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return ErrorNumberFromErrno(errno);
  if (!S_ISDIR(info.st_mode)) return ErrorNumberFromErrno(ENOTDIR);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return ErrorNumberFromErrno(errno);
  return 0;
}

bool RemoveFile(const std::string& path) {
  if (!UsablePath(path)) return false;
  return ::unlink(path.c_str()) == 0;
}

#include "FileTools.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool RemoveFile(const std::string& path) {
  if (!UsablePath(path)) return false;
  return ::unlink(path.c_str()) == 0;
}

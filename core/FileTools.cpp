#include "FileTools.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "FileFaults.h"
#include "StringTools.h"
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

bool RegularFileExists(const std::string& path) {
  return UsablePath(path) && IsRegularFile(path.c_str());
}

namespace {

// A name that every file system matches as its letters, in their case or in
// any case: no byte outside ASCII (a folder may match those by a case folding
// or a normalisation of its own) and none that an alias may hold (the "~" of
// a short name).
bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

FolderLookup::FolderLookup(const std::string& folder) : folder_(folder) {
  if (UsablePath(folder)) fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

FolderLookup::~FolderLookup() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderLookup::RegularFileExists(const std::string& name) {
  if (fd_ < 0) return ::RegularFileExists(folder_ + "/" + name);
  if (!UsablePath(name)) return false;
  if (namesRead_ && IsPlainName(name) && !Listed(name)) return false;
  struct stat info;
  const bool found = ::fstatat(fd_, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
  if (!found && ++misses_ == kMissesBeforeListing) ReadNames();
  return found;
}

void FolderLookup::ReadNames() {
  // The folder this lookup holds, even when its path has been renamed since.
  const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // not readable: every name is looked up
  bool usable = true;
  std::size_t count = 0;
  alignas(dirent64) char buffer[16384];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0) usable = false;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got && usable;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view entryName = entry->d_name;
      if (entryName == "." || entryName == "..") continue;
      // A name beyond ASCII may match a plain one by the folder's own rules.
      for (const char c : entryName) usable = usable && static_cast<unsigned char>(c) < 0x80;
      usable = usable && ++count <= kMostListedNames;
      for (const char c : entryName) names_.push_back(LowerAscii(c));
      names_.push_back('/');
    }
    if (!usable) break;
  }
  ::close(fd);
  if (!usable) {
    names_.clear();
    return;
  }
  sorted_.reserve(count);
  for (std::size_t at = 0; at < names_.size();) {
    const std::size_t end = names_.find('/', at);
    sorted_.push_back(std::string_view(names_).substr(at, end - at));
    at = end + 1;
  }
  std::sort(sorted_.begin(), sorted_.end());
  namesRead_ = true;
}

bool FolderLookup::Listed(std::string_view name) const {
  char lower[256];
  if (name.size() > sizeof lower) return true;  // no folder holds it; looked up all the same
  for (std::size_t i = 0; i < name.size(); ++i) lower[i] = LowerAscii(name[i]);
  return std::binary_search(sorted_.begin(), sorted_.end(), std::string_view(lower, name.size()));
}

bool RemoveFile(const std::string& path) {
  if (!UsablePath(path)) return false;
  return ::unlink(path.c_str()) == 0;
}

std::string MissingFileReason(const std::string& path) {
  struct stat info;
  if (UsablePath(path) && ::stat(path.c_str(), &info) != 0 && errno == ENAMETOOLONG) {
    return "File name too long";
  }
  return "File does not exist";
}

std::string MissingFileMessage(const std::string& path) {
  const std::string reason = MissingFileReason(path);
  return reason + (reason == "File does not exist" ? ":" : ": ") + path;
}

namespace {

PathState::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return PathState::Kind::RegularFile;
  if (S_ISDIR(mode)) return PathState::Kind::Folder;
  if (S_ISFIFO(mode)) return PathState::Kind::Pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return PathState::Kind::Device;
  if (S_ISSOCK(mode)) return PathState::Kind::Socket;
  return PathState::Kind::Other;
}

std::string CanonicalFolder(const std::string& folder) {
  // Into a buffer on the stack first: realpath's own buffer is a heap block of
  // PATH_MAX bytes, and the export's target check asks for three folders. A
  // longer result is had from realpath's own buffer.
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved)) return resolved;
  if (errno != ENAMETOOLONG) return {};
  std::unique_ptr<char, decltype(&::free)> real(::realpath(folder.c_str(), nullptr), &::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

PathState InspectPath(const std::string& path) {
  PathState state;
  if (!UsablePath(path)) {
    state.error = ENOENT;
    return state;
  }
  struct stat name;
  if (::lstat(path.c_str(), &name) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) state.error = errno;
    return state;
  }
  state.exists = true;
  state.isLink = S_ISLNK(name.st_mode);
  state.nameDevice = name.st_dev;
  state.nameInode = name.st_ino;
  struct stat target;
  if (!state.isLink) {
    target = name;
  } else if (::stat(path.c_str(), &target) != 0) {
    return state;  // a dangling link, or links in a loop
  }
  state.kind = KindOf(target.st_mode);
  state.device = target.st_dev;
  state.inode = target.st_ino;
  return state;
}

std::string ResolvedPath(const std::string& path) {
  if (!UsablePath(path)) return {};
  std::string current = path;
  // As many links as the system itself follows before it gives up with ELOOP.
  constexpr int kMaxLinks = 40;
  for (int hop = 0;; ++hop) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (hop == kMaxLinks) return {};
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) return {};
    std::string next(target, static_cast<std::size_t>(length));
    if (next[0] != '/') next.insert(0, FolderOf(current) + '/');
    current = std::move(next);
  }
  const std::string name = FileNameOf(current);
  if (name.empty() || name == "." || name == "..") return CanonicalFolder(current);
  const std::string folder = CanonicalFolder(FolderOf(current));
  if (folder.empty()) return {};
  return (folder == "/" ? "" : folder) + "/" + name;
}

void EnsureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

std::vector<FolderEntry> FolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  if (!UsablePath(folder)) return entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    std::string path = folder;
    path += '/';
    path += name;
    const bool known = ::stat(path.c_str(), &st) == 0;
    entries.push_back({name, known && S_ISDIR(st.st_mode), known && S_ISREG(st.st_mode)});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return UsablePath(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

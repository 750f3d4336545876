#include "OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <utility>

#include "FileFaults.h"
#include "TrendError.h"

namespace {

// The hidden temporary name of the output being written, for the signal
// handler. One slot: a second output written at the same time is not listed.
std::atomic<bool> pendingTaken{false};
volatile std::sig_atomic_t pendingSet = 0;
char pendingName[PATH_MAX];

void ListPending(const std::string& name) {
  bool expected = false;
  if (name.size() >= sizeof pendingName) return;
  if (!pendingTaken.compare_exchange_strong(expected, true)) return;
  std::memcpy(pendingName, name.c_str(), name.size() + 1);
  pendingSet = 1;
}

void UnlistPending(const std::string& name) {
  if (pendingSet && name == pendingName) {
    pendingSet = 0;
    pendingTaken = false;
  }
}

constexpr const char* kMeanwhile = " (it appeared or changed while the output was written)";

// Every failure of an output is reported with the name the user gave it.
[[noreturn]] void RaiseErrno(int err, const std::string& target) {
  RaiseFileError(ErrorNumberFromErrno(err), target);
}

// A descriptor above the standard three, so that nothing meant for standard
// output or error can land in the file.
int AboveStandard(int fd, const std::string& target) {
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int err = errno;
  ::close(fd);
  if (moved < 0) RaiseErrno(err, target);
  return moved;
}

std::string RandomHiddenName(const std::string& folder) {
  static thread_local std::mt19937_64 random{std::random_device{}() ^
                                             static_cast<uint64_t>(::getpid())};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = folder + "/.korvane-";
  for (int i = 0; i < 10; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
  return name + ".tmp";
}

// Creates a new hidden file in the folder under a name no other file has.
int CreateHidden(const std::string& folder, const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = RandomHiddenName(folder);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ListPending(name);
      return fd;
    }
    if (errno != EEXIST) RaiseErrno(errno, target);
  }
  RaiseFileError(kErrFileAlreadyExists, target);
}

bool SameName(const PathState& a, const PathState& b) {
  return a.nameDevice == b.nameDevice && a.nameInode == b.nameInode;
}

// Holds an advisory lock on a folder, so that two outputs of this program
// replacing one file take their turns. Best effort: a folder that cannot be
// locked (some network file systems) is used unlocked.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    // Held only for the few calls of a replace; wait at most about 5 s.
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
      ::usleep(10'000);
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

void RemovePendingOutput() noexcept {
  if (pendingSet) ::unlink(pendingName);
}

OutputFile::OutputFile(std::string target, ReplaceRule rule)
    : target_(std::move(target)), folder_(FolderOf(target_)), rule_(rule) {
  if (target_.empty() || target_.find('\0') != std::string::npos) {
    RaiseError(kErrBadFileNameOrNumber);
  }
  const std::string name = FileNameOf(target_);
  if (name.empty() || name == "." || name == "..") RaiseFileError(kErrPathFileAccess, target_);
  if (FileFaults::refuseCreate) {
    if (const int err = FileFaults::refuseCreate(target_)) RaiseErrno(err, target_);
  }
  agreed_ = InspectPath(target_);
  if (rule_ == ReplaceRule::KeepExisting && agreed_.exists) RaiseAtTarget(EEXIST, "");

  int fd = -1;
  // An unnamed file vanishes with the program however it ends. It is given a
  // name through /proc, so without /proc the hidden name is used instead.
  if (!FileFaults::namedTemporary && ::access("/proc/self/fd", X_OK) == 0) {
    fd = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // EOPNOTSUPP: the file system has no unnamed files; EISDIR: the kernel
    // does not know the flag.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      RaiseErrno(errno, target_);
    }
  }
  if (fd < 0) fd = CreateHidden(folder_, target_, temporary_);
  try {
    text_ = std::make_unique<TextFile>(AboveStandard(fd, target_), target_,
                                       TextFile::Writers::OnlyThis);
  } catch (...) {
    Discard();
    throw;
  }
}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

void OutputFile::Discard() noexcept {
  if (text_) {
    try {
      text_->Close();
    } catch (...) {
      // The output is being thrown away; its write errors no longer matter.
    }
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    UnlistPending(temporary_);
    temporary_.clear();
  }
}

void OutputFile::Commit() {
  try {
    text_->Flush();
    text_->GiveBackRoom();
    // Over an old file, the data reaches the disk before the name does, so
    // that a crash never leaves an empty file where the old one stood. A new
    // file is not synced: a crash can only lose the export itself, and the
    // sync costs about as long again as writing a large CSV.
    if (rule_ == ReplaceRule::ReplaceAgreed && agreed_.exists &&
        ::fsync(text_->Descriptor()) != 0 && errno != EINVAL && errno != EROFS) {
      RaiseErrno(errno, target_);
    }
    if (FileFaults::beforePlace) FileFaults::beforePlace(target_);
    PutInPlace();
    committed_ = true;
    text_->Close();
  } catch (...) {
    if (!committed_) Discard();
    throw;
  }
}

bool OutputFile::CommitCancelled() {
  if (ReplacesAFile()) {
    Discard();
    return false;
  }
  Commit();
  return true;
}

void OutputFile::RaiseAtTarget(int err, const char* why) const {
  // Another writer got there first: say where, since the output is given up.
  if (err == EEXIST) {
    throw TrendError::AboutFile(kErrFileAlreadyExists, target_,
                                "File already exists: " + target_ + why);
  }
  RaiseErrno(err, target_);
}

void OutputFile::PutInPlace() {
  const bool replace = rule_ == ReplaceRule::ReplaceAgreed && agreed_.exists;
  if (temporary_.empty() && !replace) {
    // linkat fails with EEXIST when any file (or link) has the name by now.
    const std::string self = "/proc/self/fd/" + std::to_string(text_->Descriptor());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      RaiseAtTarget(errno, kMeanwhile);
    }
    return;
  }
  if (temporary_.empty()) temporary_ = NameTheUnnamedFile();
  if (replace) {
    PlaceOverAgreed(temporary_);
  } else {
    PlaceWithoutReplacing(temporary_);
  }
  UnlistPending(temporary_);
  temporary_.clear();
}

std::string OutputFile::NameTheUnnamedFile() {
  const std::string self = "/proc/self/fd/" + std::to_string(text_->Descriptor());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = RandomHiddenName(folder_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      ListPending(name);
      return name;
    }
    if (errno != EEXIST) RaiseErrno(errno, target_);
  }
  RaiseFileError(kErrFileAlreadyExists, target_);
}

void OutputFile::PlaceWithoutReplacing(const std::string& from) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
    return;
  }
  if (errno != EINVAL && errno != ENOSYS) RaiseAtTarget(errno, kMeanwhile);
  // A file system without the flag: a second name, then the hidden one goes.
  if (::link(from.c_str(), target_.c_str()) != 0) RaiseAtTarget(errno, kMeanwhile);
  ::unlink(from.c_str());
}

void OutputFile::PlaceOverAgreed(const std::string& from) {
  FolderLock lock(folder_);
  const PathState now = InspectPath(target_);
  if (!now.exists) {
    PlaceWithoutReplacing(from);
    return;
  }
  if (!SameName(now, agreed_)) RaiseAtTarget(EEXIST, kMeanwhile);
  if (::rename(from.c_str(), target_.c_str()) != 0) RaiseAtTarget(errno, kMeanwhile);
}

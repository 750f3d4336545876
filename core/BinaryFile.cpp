/*
 * Gives read-only access to one regular file and detects changes to it by comparing fstat results.
 * Opening records device, inode, size and modification time as the identity that later checks
 * compare against. Sequential reads go through the positioned read, which fetches the bytes first
 * and then compares identities. Those steps share the descriptor, where -1 means closed, and a
 * process-wide count of open files follows each successful open and close.
 */
#include "BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "FileFaults.h"
#include "TrendError.h"

namespace {
std::atomic<int> openFiles{0};
}

namespace file_detail {
void CountOpen(int delta) { openFiles += delta; }
}  // namespace file_detail

int OpenFileCount() { return openFiles.load(); }

namespace {

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

BinaryFile::BinaryFile(const std::string& path) : path_(path) {
  if (path.empty()) RaiseError(kErrBadFileNameOrNumber);
  if (FileFaults::beforeOpen) FileFaults::beforeOpen(path);
  // O_NONBLOCK: opening a named pipe must not wait for a writer; the check
  // below then turns it away. Reads of a regular file ignore the flag.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) RaiseFileError(ErrorNumberFromErrno(errno), path);
  struct stat st {};
  // Asks the descriptor, not the path, so the file checked is the one opened. The descriptor is
  // still a local here and no destructor would release it, hence the close before raising.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    RaiseFileError(kErrPathFileAccess, path);
  }
  fd_ = fd;
  identity_ = IdentityOf(st);
  file_detail::CountOpen(1);
}

BinaryFile::BinaryFile(const std::string& path, const FileIdentity& expected) : BinaryFile(path) {
  if (identity_ != expected) {
    Close();
    RaiseChanged();
  }
}

BinaryFile::~BinaryFile() { Close(); }

bool BinaryFile::LeaveAccessTime() const {
  if (fd_ < 0) return false;
  const int flags = ::fcntl(fd_, F_GETFL);
  // F_SETFL replaces the status flags as a set, so the current ones are fetched and kept.
  return flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_NOATIME) == 0;
}

void BinaryFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Makes a repeated Close, such as the destructor's after an explicit one, do nothing, so the
    // count drops once per open.
    fd_ = -1;
    file_detail::CountOpen(-1);
  }
}

FileIdentity BinaryFile::Current() const {
  if (fd_ < 0) RaiseError(kErrBadFileNameOrNumber);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) RaiseFileError(ErrorNumberFromErrno(errno), path_);
  return IdentityOf(st);
}

void BinaryFile::RaiseChanged() const {
  throw TrendError::AboutFile(
      kErrDeviceIO, path_,
      ErrorDescription(kErrDeviceIO) + ": " + path_ + " changed while it was read");
}

void BinaryFile::CheckUnchanged() const {
  if (Current() != identity_) RaiseChanged();
}

int64_t BinaryFile::Length() const {
  CheckUnchanged();
  return identity_.size;
}

void BinaryFile::ReadAt(int64_t offset, void* buffer, std::size_t size) const {
  // Asked after the read, so that bytes read before a change are not taken
  // for the file's.
  if (ReadAtUnchecked(offset, buffer, size)) CheckUnchanged();
}

bool BinaryFile::ReadAtUnchecked(int64_t offset, void* buffer, std::size_t size) const {
  if (fd_ < 0) RaiseError(kErrBadFileNameOrNumber);
  if (size == 0) return false;
  if (offset < 0) RaiseError(kErrBadFileNameOrNumber);
  // Fails a read whose end passes the chosen offset: 10 bytes at 100 fail for 109 but not for 110.
  // A negative setting turns this off.
  if (FileFaults::failReadAtOffset >= 0 &&
      offset + static_cast<int64_t>(size) > FileFaults::failReadAtOffset) {
    RaiseFileError(ErrorNumberFromErrno(FileFaults::readErrno), path_);
  }
  if (FileFaults::beforeRead) FileFaults::beforeRead(path_, offset);
  // Only what the file held at the open is read; the rest reads as zero.
  const std::size_t inFile =
      offset >= identity_.size
          ? 0
          : static_cast<std::size_t>(std::min<uint64_t>(size, uint64_t(identity_.size - offset)));
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  // pread may deliver less than asked, so the loop continues from what has arrived. For 8 bytes at
  // offset 96 of a 100-byte file, inFile is 4 and the last 4 bytes are zeroed below.
  while (done < inFile) {
    ssize_t got = ::pread(fd_, out + done, inFile - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(kErrDeviceIO, path_);
    }
    if (got == 0) RaiseChanged();  // the file ends before its length at the open
    done += static_cast<std::size_t>(got);
  }
  if (done < size) std::memset(out + done, 0, size - done);
  return inFile > 0;
}

void BinaryFile::Read(void* buffer, std::size_t size) {
  ReadAt(position_, buffer, size);
  // Reached only when ReadAt did not raise, so a failed read leaves the position alone. It
  // advances by the full size even past the file's end.
  position_ += static_cast<int64_t>(size);
}

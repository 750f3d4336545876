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

BinaryFile::BinaryFile(const std::string& path) : path_(path) {
  if (path.empty()) RaiseError(kErrBadFileNameOrNumber);
  if (FileFaults::beforeOpen) FileFaults::beforeOpen(path);
  // O_NONBLOCK: opening a named pipe must not wait for a writer; the check
  // below then turns it away. Reads of a regular file ignore the flag.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) RaiseError(ErrorNumberFromErrno(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    RaiseError(kErrPathFileAccess);
  }
  fd_ = fd;
  file_detail::CountOpen(1);
}

BinaryFile::~BinaryFile() { Close(); }

void BinaryFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    file_detail::CountOpen(-1);
  }
}

int64_t BinaryFile::Length() const {
  if (fd_ < 0) RaiseError(kErrBadFileNameOrNumber);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) RaiseError(ErrorNumberFromErrno(errno));
  return static_cast<int64_t>(st.st_size);
}

void BinaryFile::ReadAt(int64_t offset, void* buffer, std::size_t size) const {
  if (fd_ < 0) RaiseError(kErrBadFileNameOrNumber);
  if (size == 0) return;
  if (offset < 0) RaiseError(kErrBadFileNameOrNumber);
  if (FileFaults::failReadAtOffset >= 0 &&
      offset + static_cast<int64_t>(size) > FileFaults::failReadAtOffset) {
    RaiseError(ErrorNumberFromErrno(FileFaults::readErrno));
  }
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseError(kErrDeviceIO);
    }
    if (got == 0) break;  // end of file: the rest reads as zero
    done += static_cast<std::size_t>(got);
  }
  if (done < size) std::memset(out + done, 0, size - done);
}

void BinaryFile::Read(void* buffer, std::size_t size) {
  ReadAt(position_, buffer, size);
  position_ += static_cast<int64_t>(size);
}

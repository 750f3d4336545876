#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "FileFaults.h"
#include "TrendError.h"

namespace file_detail {
void CountOpen(int delta);
}

namespace {
// Writes are gathered up to this many bytes. The buffer grows to it as text
// arrives (doubling), so a small file never takes the whole of it, and keeps
// its room across flushes.
constexpr std::size_t kBufferSize = 1 << 18;
constexpr std::size_t kFirstBufferSize = 1 << 12;
// The room a file made here is given on disk ahead of its writes, a step at
// a time: the file system then allocates its blocks in a few large extents
// instead of reserving block after block as the pages are written, which
// takes about a third off the system time of writing a large CSV. Never more
// than one step lies unused beyond the bytes written, and it is given back.
// A file gets none before its writes reach the first step: on a file system
// in memory a reservation is pages taken and cleared, and a small file would
// pay for a whole step it never fills.
constexpr int64_t kReserveStep = int64_t{8} << 20;
}  // namespace

TextFile::TextFile(const std::string& path) : path_(path) {
  if (path.empty()) RaiseError(kErrBadFileNameOrNumber);
  if (FileFaults::refuseCreate) {
    if (const int err = FileFaults::refuseCreate(path))
      RaiseFileError(ErrorNumberFromErrno(err), path);
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) RaiseFileError(ErrorNumberFromErrno(errno), path);
  fd_ = fd;
  alone_ = true;
  reserving_ = true;
  file_detail::CountOpen(1);
  buffer_.reserve(kFirstBufferSize);
}

TextFile::TextFile(int fd, std::string path, Writers writers)
    : path_(std::move(path)),
      fd_(fd),
      alone_(writers == Writers::OnlyThis),
      reserving_(writers == Writers::OnlyThis) {
  if (fd_ < 0) RaiseError(kErrBadFileNameOrNumber);
  file_detail::CountOpen(1);
  buffer_.reserve(kFirstBufferSize);
}

TextFile::~TextFile() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; callers that care call Close() themselves.
  }
}

void TextFile::Write(std::string_view text) {
  if (fd_ < 0) RaiseError(kErrBadFileNameOrNumber);
  written_ += static_cast<int64_t>(text.size());
  if (buffer_.size() + text.size() > kBufferSize) {
    Flush();
    if (text.size() >= kBufferSize) {
      WriteOut(text.data(), text.size());
      return;
    }
  }
  buffer_.append(text);
}

void TextFile::Flush() {
  if (fd_ < 0 || buffer_.empty()) return;
  // The gathered bytes are gone once handed on, also when the write fails:
  // a later Close() does not write them again.
  struct Emptied {
    std::string& buffer;
    ~Emptied() { buffer.clear(); }
  } emptied{buffer_};
  WriteOut(buffer_.data(), buffer_.size());
}

void TextFile::Reserve(int64_t end) const {
  if (!reserving_ || end <= reservedTo_ || end < kReserveStep) return;
  const int64_t to = (end / kReserveStep + 1) * kReserveStep;
  // Only a help: where the file system cannot (or the disk is full), the
  // writes go on without it and meet a full disk as they would anyway.
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reservedTo_, to - reservedTo_) != 0) {
    reserving_ = false;
    return;
  }
  reservedTo_ = to;
}

void TextFile::GiveBackRoom() {
  if (fd_ < 0 || reservedTo_ <= onDisk_) return;
  // Blocks beyond the end are no part of the text: a failure leaves them
  // allocated, never the text changed, so it is not the writer's failure.
  if (::ftruncate(fd_, static_cast<off_t>(onDisk_)) == 0) reservedTo_ = onDisk_;
}

void TextFile::WriteOut(const char* data, std::size_t size) {
  Reserve(onDisk_ + static_cast<int64_t>(size));
  std::size_t done = 0;
  while (done < size) {
    std::size_t chunk = size - done;
    if (FileFaults::failWriteAfterBytes >= 0) {
      if (onDisk_ >= FileFaults::failWriteAfterBytes) {
        RaiseFileError(ErrorNumberFromErrno(FileFaults::writeErrno), path_);
      }
      chunk = std::min<std::size_t>(
          chunk, static_cast<std::size_t>(FileFaults::failWriteAfterBytes - onDisk_));
    }
    ssize_t put = ::write(fd_, data + done, chunk);
    if (put < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(ErrorNumberFromErrno(errno), path_);
    }
    done += static_cast<std::size_t>(put);
    onDisk_ += put;
  }
}

std::optional<int64_t> TextFile::BeginPlaced() {
  if (fd_ < 0) RaiseError(kErrBadFileNameOrNumber);
  if (!alone_) return std::nullopt;
  Flush();
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  placedFrom_ = at;
  return at;
}

void TextFile::WriteAt(int64_t offset, std::string_view text, std::size_t& landed) const {
  landed = 0;
  Reserve(offset + static_cast<int64_t>(text.size()));
  std::size_t size = text.size();
  bool failAtEnd = false;
  if (FileFaults::failWriteAfterBytes >= 0) {
    // The bytes before this offset count as written: pieces are placed in order.
    const int64_t before = onDisk_ + (offset - placedFrom_);
    const int64_t room = std::max<int64_t>(0, FileFaults::failWriteAfterBytes - before);
    if (room < static_cast<int64_t>(size)) {
      size = static_cast<std::size_t>(room);
      failAtEnd = true;
    }
  }
  while (landed < size) {
    const ssize_t put = ::pwrite(fd_, text.data() + landed, size - landed,
                                 static_cast<off_t>(offset + static_cast<int64_t>(landed)));
    if (put < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(ErrorNumberFromErrno(errno), path_);
    }
    landed += static_cast<std::size_t>(put);
  }
  if (failAtEnd) RaiseFileError(ErrorNumberFromErrno(FileFaults::writeErrno), path_);
}

void TextFile::EndPlaced(int64_t end, bool cut) {
  const int64_t placed = end - placedFrom_;
  placedFrom_ = -1;
  written_ += placed;
  onDisk_ += placed;
  if (cut) {
    if (::ftruncate(fd_, static_cast<off_t>(end)) != 0) {
      RaiseFileError(ErrorNumberFromErrno(errno), path_);
    }
    reservedTo_ = std::min(reservedTo_, end);
  }
  if (::lseek(fd_, static_cast<off_t>(end), SEEK_SET) < 0) {
    RaiseFileError(ErrorNumberFromErrno(errno), path_);
  }
}

void TextFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  try {
    Flush();
  } catch (...) {
    GiveBackRoom();
    fd_ = -1;
    ::close(fd);
    file_detail::CountOpen(-1);
    throw;
  }
  GiveBackRoom();
  fd_ = -1;
  file_detail::CountOpen(-1);
  if (::close(fd) != 0) RaiseFileError(ErrorNumberFromErrno(errno), path_);
}

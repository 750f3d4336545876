#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Which file a BinaryFile read, and how it stood when it was opened. Two
// opens of one unchanged file give equal identities.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;  // last modification, in nanoseconds since 1970
  bool operator==(const FileIdentity&) const = default;
};

// A trend file opened for reading only. It stands for the "file number" that
// the readers take: callers open and close it, readers only read from it.
// The file is read as it stood when it was opened: bytes beyond its length at
// that time read as zero, so a short file never leaves a field undefined, and
// a file that changes while it is read (cut short, grown, written or replaced
// by another program) ends the work with error 57 naming it, rather than
// letting a reader mix old and new bytes or take missing ones for zeros.
class BinaryFile {
 public:
  // Opens an existing regular file read-only; fails with error 53 when it does
  // not exist, 70 when access is denied, 75 for a folder or a bad path. The
  // message names the file.
  explicit BinaryFile(const std::string& path);
  // Opens the file again for work planned on an earlier open: raises 57 when
  // it is no longer the file `expected` describes.
  BinaryFile(const std::string& path, const FileIdentity& expected);
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Length of the file in bytes when it was opened; raises 57 when it has
  // changed since.
  int64_t Length() const;
  const FileIdentity& Identity() const { return identity_; }

  // Reads `size` bytes at absolute `offset` into `buffer`; what lies past the
  // file's length at the open is zero-filled. A read error raises 57, and so
  // does a read that finds the file changed since the open.
  void ReadAt(int64_t offset, void* buffer, std::size_t size) const;
  // The same without asking after the read whether the file changed; true
  // when bytes were read from the file. For many small reads whose bytes are
  // relied on only once a CheckUnchanged after the last of them has passed.
  bool ReadAtUnchecked(int64_t offset, void* buffer, std::size_t size) const;
  // Raises 57 when the file has changed since it was opened.
  void CheckUnchanged() const;
  // Reads that follow leave the file's access time as it is, for many small
  // reads of a file read before (each would otherwise ask whether the time
  // needs setting); false where the system refuses it (a file of another
  // owner), and the reads are then as before.
  bool LeaveAccessTime() const;

  // Sequential reading from the current position, which then advances.
  void Read(void* buffer, std::size_t size);
  int64_t Position() const { return position_; }
  void Seek(int64_t position) { position_ = position; }

  void Close();

 private:
  FileIdentity Current() const;
  [[noreturn]] void RaiseChanged() const;

  std::string path_;
  int fd_ = -1;
  FileIdentity identity_;
  int64_t position_ = 0;
};

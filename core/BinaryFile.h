#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A trend file opened for reading only. It stands for the "file number" that
// the readers take: callers open and close it, readers only read from it.
// Bytes beyond the end of the file read as zero, so a short or truncated file
// never leaves a field undefined.
class BinaryFile {
 public:
  // Opens an existing regular file read-only; fails with error 53 when it does
  // not exist, 70 when access is denied, 75 for a folder or a bad path.
  explicit BinaryFile(const std::string& path);
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Length of the open file in bytes, asked of the file system each time.
  int64_t Length() const;

  // Reads `size` bytes at absolute `offset` into `buffer`; what lies past the
  // end of the file is zero-filled. A read error raises 57.
  void ReadAt(int64_t offset, void* buffer, std::size_t size) const;

  // Sequential reading from the current position, which then advances.
  void Read(void* buffer, std::size_t size);
  int64_t Position() const { return position_; }
  void Seek(int64_t position) { position_ = position; }

  void Close();

 private:
  std::string path_;
  int fd_ = -1;
  int64_t position_ = 0;
};

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An output text file (the CSV export), created anew for writing. Writes are
// buffered; every write that reaches the file system and the close check for
// errors and raise them (61 for a full disk, 57 for other write errors, the
// message naming the file), so a failed export is never taken for a saved one.
class TextFile {
 public:
  // Creates (or truncates) the file; fails with 70, 75 or 53 as the cause says.
  explicit TextFile(const std::string& path);
  // Takes over a descriptor opened for writing (an output that another object
  // names); `path` is the name it is known by.
  TextFile(int fd, std::string path);
  // Closes without raising; call Close() to learn whether the last bytes landed.
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  void Write(std::string_view text);
  void Flush();
  void Close();

  // Bytes handed to Write so far.
  int64_t BytesWritten() const { return written_; }

 private:
  void WriteOut(const char* data, std::size_t size);

  std::string path_;
  int fd_ = -1;
  std::string buffer_;
  int64_t written_ = 0;
  int64_t onDisk_ = 0;  // bytes that reached the file system
};

#pragma once

#include <cstdint>
#include <optional>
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
  // Who else may write the file of a descriptor taken over.
  enum class Writers {
    Any,       // standard output, a pipe, a file someone else opened: bytes go in order
    OnlyThis,  // a file this program has just made for this output (OutputFile's)
  };
  // Takes over a descriptor opened for writing (an output that another object
  // names); `path` is the name it is known by.
  TextFile(int fd, std::string path, Writers writers = Writers::Any);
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

  // Placed writes: pieces of text written at known offsets, by several
  // threads at once, each piece from the thread that made it. Only for a file
  // this program made and alone writes (created here, or Writers::OnlyThis),
  // where nobody else's bytes can lie at or after the end; for any other the
  // result is nothing and the text goes out in order through Write. Writes
  // out what is buffered, then returns the offset at which the next byte goes.
  std::optional<int64_t> BeginPlaced();
  // Writes `text` at byte `offset`; any thread may call it between
  // BeginPlaced and EndPlaced, one at a time. A failure raises as Write's do (and
  // FileFaults::failWriteAfterBytes counts offsets as bytes written in
  // order), after `landed` is set to the bytes of text that reached the file.
  void WriteAt(int64_t offset, std::string_view text, std::size_t& landed) const;
  // Ends the placed writes: the file's text is its bytes up to `end`; with
  // `cut`, something was written beyond, and the file is cut there. Write then
  // goes on at `end`.
  void EndPlaced(int64_t end, bool cut);

  // A file made here is given room on disk a little ahead of its writes;
  // this gives back what lies beyond the bytes written (Close does too).
  // Call it after the last write, before syncing the file.
  void GiveBackRoom();

 private:
  void WriteOut(const char* data, std::size_t size);
  // Room on disk for the bytes up to `end`, for a file made here.
  void Reserve(int64_t end) const;

  std::string path_;
  int fd_ = -1;
  std::string buffer_;
  int64_t written_ = 0;
  int64_t onDisk_ = 0;       // bytes that reached the file system
  bool alone_ = false;       // made here for this output: nobody else writes it
  int64_t placedFrom_ = -1;  // the offset of BeginPlaced, -1 outside placed writes
  // Room reserved on disk (made here): up to reservedTo_, and more while
  // the file system allows it.
  mutable bool reserving_ = false;
  mutable int64_t reservedTo_ = 0;
};

#pragma once

#include <exception>
#include <string>
#include <string_view>

// Error numbers carried by TrendError. A failure that no reader reports itself
// travels up as one of these until the viewer's open command, the export or the
// command-line tool shows it as "Error #", the number, a blank and the description.
enum ErrorNumber : int {
  kErrInvalidCall = 5,           // Invalid procedure call or argument
  kErrOverflow = 6,              // Overflow
  kErrOutOfMemory = 7,           // Out of memory
  kErrSubscript = 9,             // Subscript out of range
  kErrBadFileNameOrNumber = 52,  // Bad file name or number
  kErrFileNotFound = 53,         // File not found
  kErrDeviceIO = 57,             // Device I/O error
  kErrFileAlreadyExists = 58,    // File already exists
  kErrDiskFull = 61,             // Disk full
  kErrPermissionDenied = 70,     // Permission denied
  kErrPathFileAccess = 75,       // Path/File access error
};

// The description that goes with an error number ("Overflow" for 6, ...).
std::string ErrorDescription(int number);
// True for the numbers ErrorNumber names (each has a description of its own).
bool IsKnownErrorNumber(int number);

// "Error #N description": how the viewer, the export and the command-line
// tool show a failure.
std::string ErrorMessage(int number, std::string_view description);
std::string ErrorMessage(int number);  // with ErrorDescription(number)

class TrendError : public std::exception {
 public:
  explicit TrendError(int number);
  TrendError(int number, std::string description);
  // `cause` as an error about the file at path: its message names the file,
  // after the description unless `text` (all that follows "Error #N ") is
  // given and names it itself. The description stays as it was.
  static TrendError AboutFile(const TrendError& cause, const std::string& path,
                              std::string text = {});
  static TrendError AboutFile(int number, const std::string& path, std::string text = {}) {
    return AboutFile(TrendError(number), path, std::move(text));
  }

  int Number() const noexcept { return number_; }
  // The description alone ("Subscript out of range"), without the file.
  const std::string& Description() const noexcept { return description_; }
  // The file the message names; empty when it names none.
  const std::string& File() const noexcept { return file_; }
  // "Error #N " and the text: the description, and the file when there is one.
  std::string Message() const { return ErrorMessage(number_, Text()); }
  const char* what() const noexcept override { return Text().c_str(); }

 private:
  const std::string& Text() const noexcept { return text_.empty() ? description_ : text_; }

  int number_;
  std::string description_;
  std::string file_;
  std::string text_;  // the whole text when it differs from the description
};

// Runs work() on the file at path: a TrendError it raises that names no file
// is raised again naming that one ("Error #9 Subscript out of range: PATH"),
// so that a failure deep in a reader still tells which file it was about.
template <class Work>
decltype(auto) NamingFile(const std::string& path, Work&& work) {
  try {
    return work();
  } catch (const TrendError& e) {
    if (!e.File().empty()) throw;
    throw TrendError::AboutFile(e, path);
  }
}

// The "Error #N ..." text of the failure being handled, as the viewer, the
// command-line tool and the export show it: a TrendError's Message(), and
// error 7 (Out of memory) for std::bad_alloc; with a path, a message that
// names no file of its own is followed by ": " and the path. Any other
// failure is raised again. Call only inside a catch block.
std::string FailureMessage(const std::string& path = {});

[[noreturn]] void RaiseError(int number);
// Raises TrendError::AboutFile(number, path).
[[noreturn]] void RaiseFileError(int number, const std::string& path);

// Maps an errno value of a failed file operation to the error number users see.
int ErrorNumberFromErrno(int err);

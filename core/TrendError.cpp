/*
 * Maps error numbers to descriptions, system errno values to those numbers, and caught exceptions
 * to one line of message text. Errors are thrown as TrendError, which may also carry the file
 * concerned; FailureMessage turns it back into text at the place where it is caught.
 */
#include "TrendError.h"

#include <cerrno>
#include <new>
#include <utility>

namespace {

struct NamedError {
  int number;
  const char* description;
};
constexpr NamedError kNamedErrors[] = {
    {kErrInvalidCall, "Invalid procedure call or argument"},
    {kErrOverflow, "Overflow"},
    {kErrOutOfMemory, "Out of memory"},
    {kErrSubscript, "Subscript out of range"},
    {kErrBadFileNameOrNumber, "Bad file name or number"},
    {kErrFileNotFound, "File not found"},
    {kErrDeviceIO, "Device I/O error"},
    {kErrFileAlreadyExists, "File already exists"},
    {kErrDiskFull, "Disk full"},
    {kErrPermissionDenied, "Permission denied"},
    {kErrPathFileAccess, "Path/File access error"},
};

// Null for a number not in the table; callers turn that into the general description or into
// false.
const NamedError* Find(int number) {
  for (const NamedError& e : kNamedErrors) {
    if (e.number == number) return &e;
  }
  return nullptr;
}

}  // namespace

std::string ErrorDescription(int number) {
  const NamedError* e = Find(number);
  return e ? e->description : "Application-defined or object-defined error";
}

bool IsKnownErrorNumber(int number) { return Find(number) != nullptr; }

std::string ErrorMessage(int number, std::string_view description) {
  std::string text = "Error #" + std::to_string(number) + " ";
  text.append(description);
  return text;
}

std::string ErrorMessage(int number) { return ErrorMessage(number, ErrorDescription(number)); }

TrendError::TrendError(int number) : number_(number), description_(ErrorDescription(number)) {}

TrendError::TrendError(int number, std::string description)
    : number_(number), description_(std::move(description)) {}

// Takes only the number and description from `cause`; the file is replaced by `path`. With no
// `text`, the message is built from both, as in "File not found: a.csv".
TrendError TrendError::AboutFile(const TrendError& cause, const std::string& path,
                                 std::string text) {
  TrendError error(cause.Number(), cause.Description());
  error.file_ = path;
  error.text_ = text.empty() ? cause.Description() + ": " + path : std::move(text);
  return error;
}

void RaiseError(int number) { throw TrendError(number); }

void RaiseFileError(int number, const std::string& path) {
  throw TrendError::AboutFile(number, path);
}

int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOSPC:
#ifdef EDQUOT
    // A used-up quota counts as a full disk. The name is tested for because not every system
    // defines it.
    case EDQUOT:
#endif
      return kErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrPermissionDenied;
    case EISDIR:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathFileAccess;
    case EBADF:
      return kErrBadFileNameOrNumber;
    case EEXIST:
      return kErrFileAlreadyExists;
    // Whatever has no closer match is reported as a device error, so a failure always gets a
    // number.
    default:
      return kErrDeviceIO;
  }
}

// Call it only from within a catch handler: the bare throw raises the current exception again to
// learn its type, and with none active the program terminates. Exceptions of other types pass on
// to the caller.
std::string FailureMessage(const std::string& path) {
  const std::string about = path.empty() ? std::string() : ": " + path;
  try {
    throw;
  } catch (const TrendError& e) {
    // An error that already has a file gets no path appended, so the message does not name it
    // twice.
    return e.File().empty() ? e.Message() + about : e.Message();
  } catch (const std::bad_alloc&) {
    return ErrorMessage(kErrOutOfMemory) + about;
  }
}

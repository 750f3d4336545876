#include "TrendError.h"

#include <cerrno>
#include <utility>

std::string ErrorDescription(int number) {
  switch (number) {
    case kErrInvalidCall:
      return "Invalid procedure call or argument";
    case kErrOverflow:
      return "Overflow";
    case kErrOutOfMemory:
      return "Out of memory";
    case kErrSubscript:
      return "Subscript out of range";
    case kErrBadFileNameOrNumber:
      return "Bad file name or number";
    case kErrFileNotFound:
      return "File not found";
    case kErrDeviceIO:
      return "Device I/O error";
    case kErrFileAlreadyExists:
      return "File already exists";
    case kErrDiskFull:
      return "Disk full";
    case kErrPermissionDenied:
      return "Permission denied";
    case kErrPathFileAccess:
      return "Path/File access error";
    default:
      return "Application-defined or object-defined error";
  }
}

TrendError::TrendError(int number) : number_(number), description_(ErrorDescription(number)) {}

TrendError::TrendError(int number, std::string description)
    : number_(number), description_(std::move(description)) {}

void RaiseError(int number) { throw TrendError(number); }

int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOSPC:
#ifdef EDQUOT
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
    default:
      return kErrDeviceIO;
  }
}

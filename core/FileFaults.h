#pragma once

#include <cstdint>
#include <string>

// Test hooks for the open-file objects: make reads or writes fail at a chosen
// byte, and count the files that are open. Inactive unless a test sets them.
struct FileFaults {
  // A read that touches this byte offset or beyond fails with the errno below.
  static inline int64_t failReadAtOffset = -1;
  static inline int readErrno = 5;  // EIO
  // Called with the path and offset before each read of a BinaryFile, so that
  // a test can change the file while it is read, as another program might.
  static inline void (*beforeRead)(const std::string& path, int64_t offset) = nullptr;
  // Output fails once this many bytes have been written in total to the file.
  static inline int64_t failWriteAfterBytes = -1;
  static inline int writeErrno = 28;  // ENOSPC
  // Called with the path just before a BinaryFile opens it, so that a test can
  // take the file away between an existence test and the open, as another
  // program on a shared folder might.
  static inline void (*beforeOpen)(const std::string& path) = nullptr;
  // Asked before an output file is created: a nonzero errno refuses the
  // creation, as a read-only folder or file system would.
  static inline int (*refuseCreate)(const std::string& path) = nullptr;
  // Called with the target just before a finished output is put in place, so
  // that a test can let another writer get there first.
  static inline void (*beforePlace)(const std::string& target) = nullptr;
  // Writes outputs under a named temporary file, as on a file system that
  // has no unnamed ones.
  static inline bool namedTemporary = false;

  static void Reset() {
    failReadAtOffset = -1;
    readErrno = 5;
    failWriteAfterBytes = -1;
    writeErrno = 28;
    beforeOpen = nullptr;
    beforeRead = nullptr;
    refuseCreate = nullptr;
    beforePlace = nullptr;
    namedTemporary = false;
  }
};

// Number of BinaryFile and TextFile objects currently holding an open file.
int OpenFileCount();

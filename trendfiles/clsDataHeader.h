#pragma once

#include <cstdint>
#include <string>

#include "BinaryFile.h"
#include "MessageSink.h"
#include "SharedHeaderFields.h"

// The header at the start of every trend data file, in one form whatever its
// on-disk layout (versions 0 to 3, 4, 5, 6). Texts are kept whole, padding and
// NULs included; whoever shows them cuts them at the first NUL.
class clsDataHeader : public SharedHeaderFields {
 public:
  std::string Title;
  float RawZero = 0;
  float RawFull = 0;
  float EngZero = 0;
  float EngFull = 0;
  // ID to EndEvNo: SharedHeaderFields.
  int32_t FileSize = 0;
  int32_t HeaderSize = 0;

  // Reads the header from offset 0 of the open file. An unknown version is
  // shown through messages and leaves every field but FileSize as new; file system
  // errors reach the caller.
  void Load(BinaryFile& FileNo, MessageSink& messages);
};

#pragma once

#include <cstdint>
#include <string>

#include "BinaryFile.h"

// The 176-byte master header at the start of a history file.
class clsHSTMaster {
 public:
  std::string Title;  // 128 characters
  std::string ID;     // 8 characters
  int16_t FileType = 0;
  int32_t Version = 0;
  int32_t Mode = 0;
  int16_t History = 0;  // "Max Files"
  int16_t nFiles = 0;   // "# Files"
  int16_t NextFile = 0;
  int16_t AddOn = 0;

  // Reads the master header at offset 0 and leaves the position at 176.
  void Load(BinaryFile& FileNo);
};

#pragma once

#include <cstdint>
#include <string>

#include "BinaryFile.h"
#include "clsTimes.h"

// The header at the start of every trend data file, in one form whatever its
// on-disk layout (versions 0 to 3, 4, 5, 6). Texts are kept whole, padding and
// NULs included; whoever shows them cuts them at the first NUL.
class clsDataHeader {
 public:
  std::string Title;
  float RawZero = 0;
  float RawFull = 0;
  float EngZero = 0;
  float EngFull = 0;
  std::string ID;
  int16_t FileType = 0;
  int32_t Version = 0;
  std::string StartEvNo;
  std::string LogName;
  int32_t Mode = 0;
  int16_t Area = 0;
  int16_t Priv = 0;
  int32_t HistoryType = 0;
  double SamplePeriod = 0;
  int32_t SamplePeriodRaw = 0;
  std::string sEngUnits;
  int32_t Format = 0;
  clsTimes StartTime;
  clsTimes EndTime;
  int32_t DataLength = 0;
  int32_t FilePointer = 0;
  std::string EndEvNo;
  int32_t FileSize = 0;
  int32_t HeaderSize = 0;

  // Reads the header from offset 0 of the open file. An unknown version is
  // shown to the user and leaves every field but FileSize as new; file system
  // errors reach the caller.
  void Load(BinaryFile& FileNo);
};

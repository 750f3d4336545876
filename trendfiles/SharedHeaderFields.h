#pragma once

#include <cstdint>
#include <string>

#include "clsTimes.h"

// The fields that a data file header and a file header of a history file
// both hold, under the same names and in the same order; each layout places
// them at its own offsets. The file type is 16 bits on disk in both, held
// widened.
struct SharedHeaderFields {
  std::string ID;
  int32_t FileType = 0;
  int32_t Version = 0;
  std::string StartEvNo;
  std::string LogName;
  int32_t Mode = 0;
  int16_t Area = 0;
  int16_t Priv = 0;
  int32_t HistoryType = 0;
  double SamplePeriod = 0;  // seconds, from SamplePeriodRaw in its version's unit
  int32_t SamplePeriodRaw = 0;
  std::string sEngUnits;
  int32_t Format = 0;
  clsTimes StartTime;
  clsTimes EndTime;
  int32_t DataLength = 0;
  int32_t FilePointer = 0;
  std::string EndEvNo;
};

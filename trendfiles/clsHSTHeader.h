#pragma once

#include <cstdint>
#include <string>

#include "BinaryFile.h"
#include "clsHSTMaster.h"
#include "clsTimes.h"

// One file header of a history file, in one form whatever its layout.
class clsHSTHeader {
 public:
  std::string Name;
  std::string ID;
  int32_t FileType = 0;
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

  // Reads one record at the file's current position in the layout that the
  // master header's Version selects and advances past it; an unknown master
  // version reads nothing and leaves the position where it is.
  void Load(BinaryFile& FileNo, const clsHSTMaster& MasterHdr);
};

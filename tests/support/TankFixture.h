#pragma once

// The "Tank 1 Level" trend the report, command-line and opening tests share:
// a periodic 2-byte trend of one hour from 2005-01-01 00:00:00 GMT, sampled
// every second. Test-only, header-only.

#include <cstdint>
#include <string>

#include "RecordKind.h"
#include "TrendWriter.h"

namespace testsupport {

// The data file header in the given layout version.
inline trendwriter::DataHeaderFields TankFields(int16_t version) {
  trendwriter::DataHeaderFields f;
  f.Title = "Tank 1 Level";
  f.RawZero = 0;
  f.RawFull = 32000;
  f.EngZero = 0;
  f.EngFull = 100;
  f.ID = "TNK1";
  f.Version = version;
  f.LogName = "TANK1_LEVEL";
  f.sEngUnits = "%";
  f.SamplePeriodRaw = 1000;
  f.Format = 0x40108;
  f.StartTime = IsWideLayout(version) ? 127490112000000000LL : 1104537600;
  f.EndTime = IsWideLayout(version) ? 127490148000000000LL : 1104541200;
  f.DataLength = 3600;
  f.FilePointer = 1800;
  return f;
}

// The header of data file `i` in a history file of the given master version.
inline trendwriter::FileHeaderFields TankFileHeader(int16_t masterVersion, int i) {
  trendwriter::FileHeaderFields f;
  f.Name = "TANK1." + std::to_string(i);
  f.ID = "TNK1";
  f.Version = masterVersion;
  f.LogName = "TANK1_LEVEL";
  f.sEngUnits = "%";
  f.Format = 0x40108;
  f.StartTime = IsWideLayout(masterVersion) ? 127490112000000000LL : 1104537600;
  f.EndTime = IsWideLayout(masterVersion) ? 127490148000000000LL : 1104541200;
  return f;
}

}  // namespace testsupport

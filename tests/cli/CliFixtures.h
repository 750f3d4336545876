#pragma once

// Trend fixtures and in-process counterparts of the commands, so that what the
// program prints can be held against what the library gives for the same file.

#include <string>
#include <vector>

#include "BinaryFile.h"
#include "MessageRecorder.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace clitest {

using testsupport::MessageRecorder;
using testsupport::RecordingBoxes;

inline bool IsWide(int version) { return version == 4 || version == 6; }

// The "Tank 1 Level" periodic trend header in the given layout version.
inline trendwriter::DataHeaderFields TankFields(int16_t version) {
  trendwriter::DataHeaderFields f;
  f.Title = "Tank 1 Level";
  f.ID = "TNK1";
  f.Version = version;
  f.LogName = "TANK1_LEVEL";
  f.sEngUnits = "%";
  f.SamplePeriodRaw = 1000;
  f.Format = 0x40108;
  f.StartTime = IsWide(version) ? 127490112000000000LL : 1104537600;
  f.EndTime = IsWide(version) ? 127490148000000000LL : 1104541200;
  f.DataLength = 3600;
  f.FilePointer = 1800;
  return f;
}

inline trendwriter::FileHeaderFields TankFileHeader(int16_t masterVersion, int i) {
  trendwriter::FileHeaderFields f;
  f.Name = "TANK1." + std::to_string(i);
  f.ID = "TNK1";
  f.Version = masterVersion;
  f.LogName = "TANK1_LEVEL";
  f.sEngUnits = "%";
  f.Format = 0x40108;
  f.StartTime = IsWide(masterVersion) ? 127490112000000000LL : 1104537600;
  f.EndTime = IsWide(masterVersion) ? 127490148000000000LL : 1104541200;
  return f;
}

// A history file whose master counts nFiles + addOn headers, all written.
inline std::string HistoryBytes(int16_t version, int16_t nFiles, int16_t addOn = 0) {
  trendwriter::MasterFields master;
  master.Title = "TANK 1";
  master.ID = "TNK1";
  master.Version = version;
  master.History = 10;
  master.nFiles = nFiles;
  master.AddOn = addOn;
  std::vector<trendwriter::FileHeaderFields> headers;
  for (int i = 0; i < nFiles + addOn; ++i) headers.push_back(TankFileHeader(version, i));
  return trendwriter::HistoryFileBytes(master, headers);
}

// A version 5 periodic data file holding the given 2-byte values.
inline std::string TankDataBytes(const std::vector<int16_t>& values) {
  trendwriter::DataHeaderFields f = TankFields(5);
  f.FilePointer = static_cast<int32_t>(values.size());
  return trendwriter::DataHeaderBytes(f) + trendwriter::Samples2Bytes(values);
}

inline std::vector<int16_t> Ramp(int count) {
  std::vector<int16_t> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<int16_t>(i % 32000));
  return values;
}

// DescribeTrendFile of the file, with its messages recorded.
inline std::string DescribeInProcess(const std::string& path, RecordingBoxes* boxes = nullptr) {
  MessageRecorder recorder;
  std::string report;
  {
    BinaryFile file(path);
    report = DescribeTrendFile(path, file);
  }
  if (boxes) boxes->shown = recorder.shown;
  return report;
}

inline int Lines(const std::string& text, const std::string& end = "\n") {
  int count = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace clitest

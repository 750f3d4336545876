#pragma once

// Trend fixtures and in-process counterparts of the commands, so that what the
// program prints can be held against what the library gives for the same file.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "ExportHistoryCsv.h"
#include "IsoTimeText.h"
#include "MessageRecorder.h"
#include "TankFixture.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace clitest {

using testsupport::MessageRecorder;

using testsupport::TankFields;
using testsupport::TankFileHeader;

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

// OpenTrendFile's report of the file, with its messages recorded.
inline std::string DescribeInProcess(const std::string& path, MessageRecorder* boxes = nullptr) {
  MessageRecorder recorder;
  std::string report;
  {
    BinaryFile file(path);
    report = OpenTrendFile(path, file, recorder).report;
  }
  if (boxes) boxes->shown = recorder.shown;
  return report;
}

// The CSV that the export writes for the history file when the viewer's pane
// holds its report.
inline std::string ExportedInProcess(const std::string& historyPath, const std::string& csvPath) {
  MessageRecorder quiet;
  ProgressWindowBase progress;
  BinaryFile file(historyPath);
  const OpenedTrend trend = OpenTrendFile(historyPath, file, quiet);
  EXPECT_EQ(ExportHistoryCsv(ExportRequestOf(trend, csvPath), progress, quiet),
            ExportOutcome::Saved);
  return trendwriter::ReadFileBytes(csvPath);
}

inline int Lines(const std::string& text, const std::string& end = "\n") {
  int count = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, at + 1)) {
    ++count;
  }
  return count;
}

// The time of ticks as the tidy CSV and stats write it.
inline std::string IsoText(int64_t ticks) {
  char text[kIsoTimeTextSize];
  return std::string(text, WriteIsoTimeText(text, ticks));
}

// The fields of a CSV line without quotes, an empty last one included.
inline std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

}  // namespace clitest

#pragma once

// Trend fixtures and in-process counterparts of the commands, so that what the
// program prints can be held against what the library gives for the same file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BinaryFile.h"
#include "ExportHistoryCsv.h"
#include "MessageRecorder.h"
#include "TankFixture.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace clitest {

using testsupport::MessageRecorder;
using testsupport::RecordingBoxes;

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
inline std::string DescribeInProcess(const std::string& path, RecordingBoxes* boxes = nullptr) {
  MessageRecorder recorder;
  std::string report;
  {
    BinaryFile file(path);
    report = OpenTrendFile(path, file).report;
  }
  if (boxes) boxes->shown = recorder.shown;
  return report;
}

// The window of an in-process export: the history file and its report.
class InProcessWindow : public ExportWindow {
 public:
  explicit InProcessWindow(std::string path)
      : path_(std::move(path)), report_(DescribeInProcess(path_)) {}
  std::string FileBoxText() const override { return path_; }
  std::string ReportText() const override { return report_; }
  void SetBusyPointer(bool) override {}

 private:
  std::string path_;
  std::string report_;
};

// The CSV that the export writes for the history file when the viewer's pane
// holds its report.
inline std::string ExportedInProcess(const std::string& historyPath, const std::string& csvPath) {
  InProcessWindow window(historyPath);
  MessageRecorder quiet;
  EXPECT_EQ(ExportHistoryCsv(csvPath, window), ExportOutcome::Saved);
  return trendwriter::ReadFileBytes(csvPath);
}

inline int Lines(const std::string& text, const std::string& end = "\n") {
  int count = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace clitest

// Writes the demo trend DEMO.HST with its data files DEMO.000 (2-byte periodic,
// more than one page of samples), DEMO.001 (8-byte periodic) and DEMO.002
// (event trend) into the folder named on the command line.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "DateTimeTools.h"
#include "RecordKind.h"
#include "TrendWriter.h"

namespace {

using namespace trendwriter;

constexpr int64_t kStartSeconds = 1709251200;  // 2024-03-01 00:00:00 GMT
constexpr int64_t kStartTicks = (kStartSeconds + kSeconds1601To1970) * kTicksPerSecond;

constexpr int32_t kLevelSamples = 40000;  // two pages in the viewer
constexpr int32_t kLevelWritten = 39000;  // the rest is not written yet
constexpr int32_t kTempSamples = 5000;
constexpr int32_t kEvents = 400;

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_demo: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

// Tank level in percent, 2-byte scaled: a slow wave with a few samples marked
// not available or gated, and the unwritten tail left at 0.
DataHeaderFields LevelHeader() {
  DataHeaderFields h;
  h.Title = "Demo tank level";
  h.EngZero = 0;
  h.EngFull = 100;
  h.ID = "DEMO";
  h.Version = 5;
  h.LogName = "DEMO_LEVEL";
  h.HistoryType = 0;
  h.SamplePeriodRaw = 1000;
  h.sEngUnits = "%";
  h.Format = 0x40108;
  h.StartTime = kStartSeconds;
  h.EndTime = kStartSeconds + kLevelWritten - 1;
  h.DataLength = kLevelSamples;
  h.FilePointer = kLevelWritten;
  return h;
}

std::string LevelFile() {
  std::vector<int16_t> values(kLevelSamples, 0);
  for (int32_t i = 0; i < kLevelWritten; ++i) {
    const double wave = std::sin(2 * std::numbers::pi * i / 3600.0);
    values[i] = static_cast<int16_t>(std::lround(16000 + 12000 * wave));
  }
  for (int32_t i = 1200; i < kLevelWritten; i += 4500) values[i] = -32001;  // <NA>
  for (int32_t i = 2500; i < kLevelWritten; i += 6100) values[i] = -32002;  // <GATED>
  for (int32_t i = 10; i < 14; ++i) values[i] = -32001;
  return DataHeaderBytes(LevelHeader()) + Samples2Bytes(values);
}

// Temperature in degrees, 8-byte floats with tick times.
DataHeaderFields TempHeader() {
  DataHeaderFields h;
  h.Title = "Demo flow temperature";
  h.RawZero = 0;
  h.RawFull = 0;
  h.EngZero = 0;
  h.EngFull = 0;
  h.ID = "DEMOT";
  h.Version = 6;
  h.LogName = "DEMO_TEMP";
  h.HistoryType = 0;
  h.SamplePeriodRaw = 500;
  h.sEngUnits = "degC";
  h.StartTime = kStartTicks;
  h.EndTime = kStartTicks + int64_t{kTempSamples - 1} * 500 * 10'000;
  h.DataLength = kTempSamples;
  h.FilePointer = kTempSamples;
  return h;
}

std::string TempFile() {
  std::vector<double> values(kTempSamples);
  for (int32_t i = 0; i < kTempSamples; ++i) {
    values[i] = std::round((21.5 + 3.25 * std::sin(i / 250.0)) * 1000) / 1000;
  }
  values[7] = DoubleFromBits(kNaBits);
  values[8] = DoubleFromBits(kGatedBits);
  for (int32_t i = 3000; i < 3010; ++i) values[i] = DoubleFromBits(kNaBits);
  return DataHeaderBytes(TempHeader()) + Samples8Bytes(values);
}

// Pump starts and stops: 12-byte event records with their own times.
DataHeaderFields EventHeader() {
  DataHeaderFields h;
  h.Title = "Demo pump state";
  h.EngZero = 0;
  h.EngFull = 32000;
  h.ID = "DEMOE";
  h.Version = 5;
  h.StartEvNo = 0;
  h.EndEvNo = kEvents;
  h.LogName = "DEMO_PUMP";
  h.HistoryType = kEventHistory;
  h.SamplePeriodRaw = 0;
  h.StartTime = kStartSeconds;
  h.EndTime = kStartSeconds + kEvents * 317;
  h.DataLength = kEvents;
  h.FilePointer = kEvents;
  return h;
}

std::string EventFile() {
  std::vector<EventSample12> events(kEvents);
  for (int32_t i = 0; i < kEvents; ++i) {
    events[i].Value = i % 2;  // 1 running, 0 stopped
    events[i].Seconds = static_cast<int32_t>(kStartSeconds + int64_t{i} * 317);
    events[i].Millis = (i * 137) % 1000;
  }
  events[25].Value = -32001;
  return DataHeaderBytes(EventHeader()) + Events12Bytes(events);
}

FileHeaderFields FileHeaderFor(const DataHeaderFields& d, const std::string& name) {
  FileHeaderFields f;
  f.Name = name;
  f.ID = d.ID;
  f.FileType = d.FileType;
  f.Version = d.Version;
  f.StartEvNo = d.StartEvNo;
  f.LogName = d.LogName;
  f.Mode = d.Mode;
  f.Area = d.Area;
  f.Priv = d.Priv;
  f.HistoryType = d.HistoryType;
  f.SamplePeriodRaw = d.SamplePeriodRaw;
  f.sEngUnits = d.sEngUnits;
  f.Format = d.Format;
  // The history file's narrow layout holds seconds; wide data files hold ticks.
  const bool ticks = IsWideLayout(d.Version);
  f.StartTime = ticks ? d.StartTime / kTicksPerSecond - kSeconds1601To1970 : d.StartTime;
  f.EndTime = ticks ? d.EndTime / kTicksPerSecond - kSeconds1601To1970 : d.EndTime;
  f.DataLength = d.DataLength;
  f.FilePointer = d.FilePointer;
  f.EndEvNo = d.EndEvNo;
  return f;
}

std::string HistoryFile(const std::filesystem::path& folder) {
  MasterFields m;
  m.Title = "Halvex Korvane demo trend";
  m.ID = "DEMO";
  m.Version = 5;
  m.History = 3;
  m.nFiles = 3;
  m.NextFile = 0;
  m.AddOn = 0;
  // The file headers name the data files with their full paths.
  const std::string base = (std::filesystem::absolute(folder) / "DEMO").string();
  return HistoryFileBytes(
      m, {FileHeaderFor(LevelHeader(), base + ".000"), FileHeaderFor(TempHeader(), base + ".001"),
          FileHeaderFor(EventHeader(), base + ".002")});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "make_demo: cannot create %s: %s\n", folder.string().c_str(),
                 error.message().c_str());
    return 1;
  }
  const bool ok = WriteFile(folder / "DEMO.000", LevelFile()) &&
                  WriteFile(folder / "DEMO.001", TempFile()) &&
                  WriteFile(folder / "DEMO.002", EventFile()) &&
                  WriteFile(folder / "DEMO.HST", HistoryFile(folder));
  if (!ok) return 1;
  std::printf("Demo trend written to %s\n", (folder / "DEMO.HST").string().c_str());
  return 0;
}

#pragma once

// Valid trend files of every layout and record size, built with the trend
// writer: the seeds of the fuzz targets and the starting points of the
// robustness tests (truncation, faults, read-only checks).

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "RecordKind.h"
#include "TrendHarness.h"
#include "TrendWriter.h"

namespace trendseeds {

struct Seed {
  std::string name;
  std::string bytes;
};

// How a test names a seed it runs on: its name and size, not its bytes.
inline void PrintTo(const Seed& seed, std::ostream* os) {
  *os << seed.name << " (" << seed.bytes.size() << " bytes)";
}

inline constexpr int64_t kStartSeconds = 1104537600;        // 2005-01-01 00:00:00
inline constexpr int64_t kStartTicks = 127490112000000000;  // the same instant in ticks
inline constexpr int kAllVersions[] = {0, 1, 2, 3, 4, 5, 6};

// Scaling, names and times as a plant writes them; the record kind decides
// HistoryType and the event numbers.
inline trendwriter::DataHeaderFields DataFields(int version, bool event, int samples) {
  trendwriter::DataHeaderFields f;
  f.Title = "Tank 1 Level";
  f.ID = "TNK1";
  f.Version = static_cast<int16_t>(version);
  f.LogName = "TANK1_LEVEL";
  f.HistoryType = event ? 4 : 0;
  f.SamplePeriodRaw = version < 2 ? 2 : 1500;
  f.sEngUnits = "%";
  f.Format = 262408;
  f.StartTime = IsWideLayout(version) ? kStartTicks : kStartSeconds;
  f.EndTime = IsWideLayout(version) ? kStartTicks + 36000000000 : kStartSeconds + 3600;
  f.DataLength = samples;
  f.FilePointer = samples - 1;  // the last sample is not written yet
  f.StartEvNo = event ? 1 : 0;
  f.EndEvNo = event ? samples - 1 : 0;
  return f;
}

// Sample records of the layout's kind, marks and extremes included.
inline std::string SampleBytes(int version, bool event, int samples) {
  using trendwriter::DoubleFromBits;
  const double doubles[] = {1.5,
                            DoubleFromBits(trendwriter::kNaBits),
                            DoubleFromBits(trendwriter::kGatedBits),
                            -0.0,
                            1e300,
                            -273.15};
  const int16_t shorts[] = {0, 16000, 32000, -1, -32768, 123};
  std::vector<int16_t> s2;
  std::vector<double> s8;
  std::vector<EventSample12> e12;
  std::vector<EventSample16> e16;
  for (int i = 0; i < samples; ++i) {
    const int k = i % 6;
    s2.push_back(shorts[k]);
    s8.push_back(doubles[k]);
    e12.push_back({shorts[k] * 10, static_cast<int32_t>(kStartSeconds + i), (i * 125) % 1000});
    e16.push_back({doubles[k], kStartTicks + int64_t{i} * 12345678});
  }
  if (event)
    return IsWideLayout(version) ? trendwriter::Events16Bytes(e16)
                                 : trendwriter::Events12Bytes(e12);
  return IsWideLayout(version) ? trendwriter::Samples8Bytes(s8) : trendwriter::Samples2Bytes(s2);
}

inline std::string DataFileBytes(int version, bool event, int samples = 6) {
  return trendwriter::DataHeaderBytes(DataFields(version, event, samples)) +
         SampleBytes(version, event, samples);
}

inline std::string KindName(bool event) { return event ? "event" : "periodic"; }

// A data file of each version and record kind, and a few that the readers
// handle on their own.
inline std::vector<Seed> DataFileSeeds() {
  std::vector<Seed> seeds;
  for (int v : kAllVersions) {
    for (bool event : {false, true}) {
      seeds.push_back({"v" + std::to_string(v) + "-" + KindName(event), DataFileBytes(v, event)});
    }
  }
  seeds.push_back({"v5-empty", DataFileBytes(5, false, 0)});
  trendwriter::DataHeaderFields other = DataFields(2, false, 4);
  other.HistoryType = 1;
  seeds.push_back(
      {"v2-historytype1", trendwriter::DataHeaderBytes(other) + SampleBytes(2, false, 4)});
  other = DataFields(7, false, 4);
  seeds.push_back({"v7-unknown", trendwriter::DataHeaderBytes(other) + SampleBytes(5, false, 4)});
  return seeds;
}

inline trendwriter::FileHeaderFields HeaderFieldsFor(int version, bool event, int index) {
  const trendwriter::DataHeaderFields d = DataFields(version, event, 6);
  trendwriter::FileHeaderFields f;
  f.Name = "TANK1." + std::string(index < 10 ? "00" : "0") + std::to_string(index);
  f.ID = d.ID;
  f.Version = d.Version;
  f.StartEvNo = d.StartEvNo;
  f.LogName = d.LogName;
  f.HistoryType = d.HistoryType;
  f.SamplePeriodRaw = d.SamplePeriodRaw;
  f.sEngUnits = d.sEngUnits;
  f.Format = d.Format;
  f.StartTime = d.StartTime;
  f.EndTime = d.EndTime;
  f.DataLength = d.DataLength;
  f.FilePointer = d.FilePointer;
  f.EndEvNo = d.EndEvNo;
  return f;
}

inline std::string HistoryBytes(int masterVersion, int nFiles, int addOn, bool event = false) {
  trendwriter::MasterFields m;
  m.Title = "Tank farm level trend";
  m.ID = "TNK";
  m.Version = static_cast<int16_t>(masterVersion);
  m.History = 10;
  m.nFiles = static_cast<int16_t>(nFiles);
  m.NextFile = 1;
  m.AddOn = static_cast<int16_t>(addOn);
  std::vector<trendwriter::FileHeaderFields> headers;
  for (int i = 0; i < nFiles + addOn; ++i)
    headers.push_back(HeaderFieldsFor(masterVersion, event, i));
  return trendwriter::HistoryFileBytes(m, headers);
}

// A history file of each master layout, and the counts the reader handles on its own.
inline std::vector<Seed> HistorySeeds() {
  std::vector<Seed> seeds;
  for (int v : kAllVersions) {
    seeds.push_back({"master-v" + std::to_string(v), HistoryBytes(v, 2, 1, v % 2 == 1)});
  }
  seeds.push_back({"master-v7-unknown", HistoryBytes(7, 2, 0)});
  seeds.push_back({"no-files", HistoryBytes(5, 0, 1)});
  return seeds;
}

// Whole trends for the export: per layout a periodic and an event trend of two
// data files, one trend with a missing middle data file, and one without data
// files.
inline std::vector<Seed> TrendSeeds() {
  std::vector<Seed> seeds;
  for (int v : kAllVersions) {
    for (bool event : {false, true}) {
      seeds.push_back(
          {"trend-v" + std::to_string(v) + "-" + KindName(event),
           trendfuzz::JoinTrendInput({HistoryBytes(v, 2, 0, event), DataFileBytes(v, event, 6),
                                      DataFileBytes(v, event, 3)})});
    }
  }
  seeds.push_back(
      {"trend-gap", trendfuzz::JoinTrendInput({HistoryBytes(5, 3, 0), DataFileBytes(5, false, 4),
                                               "", DataFileBytes(5, false, 5)})});
  seeds.push_back({"trend-no-data", HistoryBytes(6, 1, 0)});
  return seeds;
}

}  // namespace trendseeds

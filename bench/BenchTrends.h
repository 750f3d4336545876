#pragma once

// The benchmark trends of every record kind, made the same way by every
// benchmark program: 2-byte scaled periodic, 8-byte periodic, 12-byte scaled
// events and 16-byte events, with pseudo-random values from fixed seeds.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "DateTimeTools.h"
#include "RecordKind.h"
#include "TrendWriter.h"

namespace benchtrends {

inline constexpr int kKinds = 4;
// Short names, also the trend names TREND<name>.HST.
inline constexpr const char* kKindNames[kKinds] = {"2SCALED", "8PERIODIC", "12EVENT", "16EVENT"};
inline constexpr int64_t kStartSeconds = 1104537600;  // 2005-01-01 00:00:00
inline constexpr int64_t kStartTicks = (kStartSeconds + kSeconds1601To1970) * kTicksPerSecond;

// The layout version of a kind: 5 for the narrow kinds, 6 for the wide ones.
inline int16_t VersionOf(int kind) { return (kind == 1 || kind == 3) ? 6 : 5; }

// The bytes of data file `fileIndex` of a trend of `kind` with `samples`
// samples; each later data file starts after the one before ends. File 0 is
// the trend the benchmarks have always used.
inline std::string DataFileBytes(int kind, int32_t samples, int fileIndex = 0) {
  std::mt19937_64 rng(42 + kind + 16 * fileIndex);
  trendwriter::DataHeaderFields f;
  f.Title = "Bench trend";
  f.SamplePeriodRaw = 1000;
  f.FilePointer = samples;
  // Events lie up to 3 s apart: three seconds per sample clear every kind.
  const int64_t shiftSeconds = int64_t{fileIndex} * samples * 3;
  switch (kind) {
    case 0: {  // 2-byte, scaled 0..100 %
      f.Version = 5;
      f.EngZero = 0;
      f.EngFull = 100;
      f.sEngUnits = "%";
      f.StartTime = kStartSeconds + shiftSeconds;
      std::vector<int16_t> v(samples);
      for (int32_t i = 0; i < samples; ++i) {
        v[i] = static_cast<int16_t>(16000 + 15000 * std::sin(i / 5000.0) + (rng() % 200));
      }
      return trendwriter::DataHeaderBytes(f) + trendwriter::Samples2Bytes(v);
    }
    case 1: {  // 8-byte periodic
      f.Version = 6;
      f.StartTime = kStartTicks + shiftSeconds * kTicksPerSecond;
      std::vector<double> v(samples);
      std::uniform_real_distribution<double> d(0, 1000);
      for (auto& x : v) x = d(rng);
      return trendwriter::DataHeaderBytes(f) + trendwriter::Samples8Bytes(v);
    }
    case 2: {  // 12-byte event, scaled 0..10 bar
      f.Version = 5;
      f.HistoryType = kEventHistory;
      f.EngZero = 0;
      f.EngFull = 10;
      f.sEngUnits = "bar";
      f.StartEvNo = 1;
      f.EndEvNo = samples + 1;
      std::vector<EventSample12> v(samples);
      auto s = static_cast<int32_t>(kStartSeconds + shiftSeconds);
      for (auto& e : v) {
        s += 1 + static_cast<int32_t>(rng() % 3);
        e = {static_cast<int32_t>(rng() % 32000), s, static_cast<int32_t>(rng() % 1000)};
      }
      return trendwriter::DataHeaderBytes(f) + trendwriter::Events12Bytes(v);
    }
    default: {  // 16-byte event
      f.Version = 6;
      f.HistoryType = kEventHistory;
      f.StartEvNo = 1;
      f.EndEvNo = samples + 1;
      std::vector<EventSample16> v(samples);
      std::uniform_real_distribution<double> d(-500, 500);
      int64_t t = kStartTicks + shiftSeconds * kTicksPerSecond;
      for (auto& e : v) {
        t += 1 + static_cast<int64_t>(rng() % 30'000'000);
        e = {d(rng), t};
      }
      return trendwriter::DataHeaderBytes(f) + trendwriter::Events16Bytes(v);
    }
  }
}

// The history file of a trend of `kind` with `nFiles` data files.
inline std::string HistoryFileBytes(int kind, int16_t nFiles) {
  trendwriter::MasterFields m;
  m.Version = VersionOf(kind);
  m.nFiles = nFiles;
  return trendwriter::HistoryFileBytes(
      m, std::vector<trendwriter::FileHeaderFields>(static_cast<std::size_t>(nFiles)));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

}  // namespace benchtrends

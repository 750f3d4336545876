// Writes the trend files the Python tests read into the folder named on the
// command line: one data file of every record kind with the values that decide
// its statuses and times, two history files (one with a missing data file, one
// with data files of two record widths), a data file longer than one read of
// the decoder, and two files whose samples cannot be listed.
//
//   write_python_fixtures FOLDER
//   write_python_fixtures --bench FOLDER SAMPLES FILES
//   write_python_fixtures --bench-events FOLDER SAMPLES
//
// The second form writes the benchmark trend BENCH.HST with FILES data files of
// SAMPLES 2-byte samples each (a scaled wave with NA and GATED marks), the
// third the 16-byte event file EVENTS.000 of SAMPLES events.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "TrendWriter.h"

namespace {

using namespace trendwriter;

constexpr int64_t kSeconds2005 = 1104537600;  // 2005-01-01 00:00:00 GMT
constexpr int64_t kTicks1601To1970 = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicks2005 = kTicks1601To1970 + kSeconds2005 * kTicksPerSecond;
// The last tick count whose time datetime64[ns] holds.
constexpr int64_t kLastNanosecondTicks =
    kTicks1601To1970 + std::numeric_limits<int64_t>::max() / 100;

std::string folder;

bool Write(const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "write_fixtures: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

DataHeaderFields Fields(int16_t version, int16_t historyType, int32_t filePointer) {
  DataHeaderFields f;
  f.Title = "Fixture";
  f.ID = "FIX";
  f.Version = version;
  f.HistoryType = historyType;
  f.LogName = "FIXTURE";
  f.sEngUnits = "%";
  f.EngZero = 0;
  f.EngFull = 100;
  f.SamplePeriodRaw = 1000;
  const bool wide = version == 4 || version == 6;
  f.StartTime = wide ? kTicks2005 : kSeconds2005;
  f.FilePointer = filePointer;
  return f;
}

// 2-byte periodic, scaled: the NA and GATED values, the ends of the range, and
// an NA value above the file pointer (uninitialized wins).
std::string TwoByte(int16_t version, float engZero, float engFull, int32_t periodRaw) {
  const std::vector<int16_t> values{0, 16000, 32000, -32001, -32002, -5, 32767, -32768, -32001, 9};
  DataHeaderFields f = Fields(version, 0, 8);
  f.EngZero = engZero;
  f.EngFull = engFull;
  f.SamplePeriodRaw = periodRaw;
  return DataHeaderBytes(f) + Samples2Bytes(values);
}

std::string EightByte(int16_t version, int64_t startTicks) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values{1.5,
                                   -0.1,
                                   DoubleFromBits(kNaBits),
                                   DoubleFromBits(kGatedBits),
                                   std::nan(""),
                                   inf,
                                   -inf,
                                   1e300,
                                   5e-324,
                                   0.1 + 0.2,
                                   7.25};
  DataHeaderFields f = Fields(version, 0, 10);
  f.StartTime = startTicks;
  f.SamplePeriodRaw = 250;
  return DataHeaderBytes(f) + Samples8Bytes(values);
}

// 12-byte events: values outside 16 bits, milliseconds that carry into the next
// second or lie below zero; event numbers 10 to 14 make the fifth uninitialized.
std::string Events12() {
  const auto s = static_cast<int32_t>(kSeconds2005);
  const std::vector<EventSample12> records{
      {1, s, 0},      {-32001, s + 1, 999}, {-32002, s + 2, 1500}, {100000, s + 3, -250},
      {-7, s + 4, 5}, {3, s + 5, 0}};
  DataHeaderFields f = Fields(5, 4, 0);
  f.StartEvNo = 10;
  f.EndEvNo = 14;
  return DataHeaderBytes(f) + Events12Bytes(records);
}

// 16-byte events: sub-millisecond tick parts (one rounds up to a whole second's
// 1000), the first tick of 1601 and one beyond the nanosecond range of numpy.
std::string Events16() {
  const std::vector<EventSample16> records{{2.5, kTicks2005 + 1234567},
                                           {DoubleFromBits(kNaBits), kTicks2005 + 9995000},
                                           {DoubleFromBits(kGatedBits), kTicks2005 + 20'000'001},
                                           {-1e-5, 0},
                                           {42, kTicks2005 + 300'000'000'000'000'000LL}};
  DataHeaderFields f = Fields(6, 4, 0);
  f.StartEvNo = 1;
  f.EndEvNo = 5;
  return DataHeaderBytes(f) + Events16Bytes(records);
}

// Longer than one read of the decoder, so that reads meet inside the file.
std::string Long() {
  std::vector<int16_t> values(700'000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(i % 32000);
  DataHeaderFields f = Fields(5, 0, static_cast<int32_t>(values.size()));
  return DataHeaderBytes(f) + Samples2Bytes(values);
}

// A periodic data file of `samples` 1-second samples from `startSeconds`.
std::string Seconds(int64_t startSeconds, int32_t samples) {
  std::vector<int16_t> values(static_cast<std::size_t>(samples));
  for (int32_t i = 0; i < samples; ++i) values[i] = static_cast<int16_t>(i % 1000);
  DataHeaderFields f = Fields(5, 0, samples);
  f.StartTime = startSeconds;
  return DataHeaderBytes(f) + Samples2Bytes(values);
}

// 16-byte events in time order, more than the locator checks one by one, in
// pairs of equal times 3 ms apart.
std::string OrderedEvents(int32_t count) {
  std::vector<EventSample16> records(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) records[i] = {i * 0.5, kTicks2005 + (i / 2) * 30'000LL};
  DataHeaderFields f = Fields(6, 4, 0);
  f.StartEvNo = 0;
  f.EndEvNo = count;
  return DataHeaderBytes(f) + Events16Bytes(records);
}

std::string BenchData(int32_t samples, int32_t file) {
  std::vector<int16_t> values(static_cast<std::size_t>(samples));
  for (int32_t i = 0; i < samples; ++i) {
    values[i] = static_cast<int16_t>(16000 + 15000 * std::sin((i + file * 7) / 500.0));
  }
  for (int32_t i = 100; i < samples; i += 997) values[i] = -32001;
  for (int32_t i = 200; i < samples; i += 1999) values[i] = -32002;
  DataHeaderFields f = Fields(5, 0, samples - samples / 100);  // the last 1 % not written yet
  f.StartTime = kSeconds2005 + int64_t{file} * samples;
  return DataHeaderBytes(f) + Samples2Bytes(values);
}

FileHeaderFields FileHeader(const std::string& name, int16_t version) {
  FileHeaderFields h;
  h.Name = name;
  h.ID = "FIX";
  h.Version = version;
  h.LogName = "FIXTURE";
  h.sEngUnits = "%";
  return h;
}

std::string History(int16_t nFiles, const std::vector<std::string>& names) {
  MasterFields m;
  m.Title = "Fixture trend";
  m.ID = "FIX";
  m.Version = 5;
  m.History = 10;
  m.nFiles = nFiles;
  std::vector<FileHeaderFields> headers;
  for (const std::string& name : names) headers.push_back(FileHeader(name, 5));
  return HistoryFileBytes(m, headers);
}

}  // namespace

int WriteBench(const std::string& samplesText, const std::string& filesText) {
  const int32_t samples = std::stoi(samplesText);
  const int16_t files = static_cast<int16_t>(std::stoi(filesText));
  std::vector<std::string> names;
  for (int16_t j = 0; j < files; ++j) {
    char name[16];
    std::snprintf(name, sizeof name, "BENCH.%03d", j);
    names.push_back(name);
    if (!Write(name, BenchData(samples, j))) return 1;
  }
  return Write("BENCH.HST", History(files, names)) ? 0 : 1;
}

int WriteBenchEvents(const std::string& samplesText) {
  const int32_t samples = std::stoi(samplesText);
  std::vector<EventSample16> records(static_cast<std::size_t>(samples));
  for (int32_t i = 0; i < samples; ++i) {
    records[i] = {i % 997 == 0 ? DoubleFromBits(kNaBits) : std::sin(i / 500.0),
                  kTicks2005 + i * 1'234LL};
  }
  DataHeaderFields f = Fields(6, 4, 0);
  f.StartEvNo = 0;
  f.EndEvNo = samples;
  return Write("EVENTS.000", DataHeaderBytes(f) + Events16Bytes(records)) ? 0 : 1;
}

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool bench = args.size() == 4 && args[0] == "--bench";
  const bool benchEvents = args.size() == 3 && args[0] == "--bench-events";
  if (args.size() != 1 && !bench && !benchEvents) {
    std::fprintf(stderr,
                 "usage: write_python_fixtures FOLDER\n"
                 "       write_python_fixtures --bench FOLDER SAMPLES FILES\n"
                 "       write_python_fixtures --bench-events FOLDER SAMPLES\n");
    return 2;
  }
  folder = args.size() == 1 ? args[0] : args[1];
  std::filesystem::create_directories(folder);
  if (bench) return WriteBench(args[2], args[3]);
  if (benchEvents) return WriteBenchEvents(args[2]);
  DataHeaderFields badVersion = Fields(9, 0, 1);
  DataHeaderFields badType = Fields(5, 2, 1);
  const bool ok =
      Write("TWO.000", TwoByte(5, 0, 100, 1000)) && Write("RAW.000", TwoByte(3, 0, 32000, 500)) &&
      Write("OLD.000", TwoByte(1, -50, 50, 2)) && Write("EIGHT.000", EightByte(6, kTicks2005)) &&
      Write("FAR.000", EightByte(4, kTicks2005 + 300'000'000'000'000'000LL)) &&
      // The first samples' times within datetime64[ns], the later ones beyond it.
      Write("EDGE.000", EightByte(6, kLastNanosecondTicks - 12'000'000)) &&
      Write("EV12.000", Events12()) && Write("EV16.000", Events16()) && Write("LONG.000", Long()) &&
      Write("BADVER.000", DataHeaderBytes(badVersion) + Samples2Bytes({1})) &&
      Write("BADTYPE.000", DataHeaderBytes(badType) + Samples2Bytes({1})) &&
      // TANK.001 is missing: the history file's samples skip it.
      Write("TANK.HST", History(3, {"TANK.000", "TANK.001", "TANK.002"})) &&
      Write("TANK.000", TwoByte(5, 0, 100, 1000)) && Write("TANK.002", TwoByte(5, -10, 10, 1000)) &&
      Write("MIX.HST", History(2, {"MIX.000", "MIX.001"})) &&
      Write("MIX.000", TwoByte(5, 0, 100, 1000)) && Write("MIX.001", EightByte(6, kTicks2005)) &&
      // Three data files that follow each other in time.
      Write("SEQ.HST", History(3, {"SEQ.000", "SEQ.001", "SEQ.002"})) &&
      Write("SEQ.000", Seconds(kSeconds2005, 1000)) &&
      Write("SEQ.001", Seconds(kSeconds2005 + 1000, 1000)) &&
      Write("SEQ.002", Seconds(kSeconds2005 + 2000, 1000)) &&
      Write("ORDER.000", OrderedEvents(100'000));
  return ok ? 0 : 1;
}

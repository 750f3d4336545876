// Speed of the archive commands:
//  - the catalogue of a folder of 1,000 trends (history file and two data
//    files each), the files' pages already in the cache;
//  - the aligned table of 20 trends of 10,000,000 two-byte samples each at
//    one minute, against the statistics of the same 20 files (what
//    `korvane-cli stats` does for each);
//  - one hour out of a periodic data file of 50,000,000 samples.
//
//   taskset -c 0 build/bench/bench_archive [benchmark flags]
//
// The trends are written once into /tmp/korvane-bench-archive (about 1.2 GB)
// and kept for later runs.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "AlignedCsv.h"
#include "DateTimeTools.h"
#include "MessageSink.h"
#include "ProgressWindow.h"
#include "RangeSamples.h"
#include "TrendCatalog.h"
#include "TrendEnvelope.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

const std::string kFolder = "/tmp/korvane-bench-archive";
constexpr int64_t kSeconds2005 = 1104537600;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A two-byte periodic data file of `samples` samples of 1 s from 2005, every
// 1,000th NA.
std::string DataFile(int64_t samples, int seed) {
  trendwriter::DataHeaderFields f;
  f.Title = "Archive trend " + std::to_string(seed);
  f.sEngUnits = "bar";
  f.Version = 5;
  f.SamplePeriodRaw = 1000;
  f.StartTime = kSeconds2005;
  f.FilePointer = static_cast<int32_t>(samples);
  std::vector<int16_t> values(static_cast<std::size_t>(samples));
  for (int64_t i = 0; i < samples; ++i) {
    values[static_cast<std::size_t>(i)] = i % 1000 == 999
                                              ? static_cast<int16_t>(kNaValue)
                                              : static_cast<int16_t>((i * 37 + seed) % 32000);
  }
  return trendwriter::DataHeaderBytes(f) + trendwriter::Samples2Bytes(values);
}

std::string History(int16_t nFiles) {
  trendwriter::MasterFields master;
  master.Title = "ARCHIVE";
  master.nFiles = nFiles;
  return trendwriter::HistoryFileBytes(master, std::vector<trendwriter::FileHeaderFields>(nFiles));
}

std::string CatalogFolder() {
  const std::string folder = kFolder + "/catalog";
  if (Exists(folder + "/T0999.001")) return folder;
  ::mkdir(kFolder.c_str(), 0777);
  ::mkdir(folder.c_str(), 0777);
  const std::string data = DataFile(3600, 1);
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/T%04d", i);
    trendwriter::WriteFileBytes(folder + name + ".HST", History(2));
    trendwriter::WriteFileBytes(folder + name + ".000", data);
    trendwriter::WriteFileBytes(folder + name + ".001", data);
  }
  return folder;
}

std::vector<std::string> AlignInputs() {
  std::vector<std::string> paths;
  ::mkdir(kFolder.c_str(), 0777);
  for (int i = 0; i < 20; ++i) {
    const std::string path = kFolder + "/A" + std::to_string(i) + ".000";
    if (!Exists(path)) trendwriter::WriteFileBytes(path, DataFile(10'000'000, i));
    paths.push_back(path);
  }
  return paths;
}

std::string LongFile() {
  const std::string path = kFolder + "/LONG.000";
  ::mkdir(kFolder.c_str(), 0777);
  if (!Exists(path)) trendwriter::WriteFileBytes(path, DataFile(50'000'000, 7));
  return path;
}

void BM_CatalogOf1000Trends(benchmark::State& state) {
  const std::string folder = CatalogFolder();
  for (auto _ : state) {
    int64_t samples = 0;
    for (const std::string& path : CatalogTrendPaths({folder}, false)) {
      samples += ReadCatalogEntry(path).samples;
    }
    benchmark::DoNotOptimize(samples);
  }
}
BENCHMARK(BM_CatalogOf1000Trends)->Unit(benchmark::kMillisecond);

void BM_StatsOf20Trends(benchmark::State& state) {
  const std::vector<std::string> paths = AlignInputs();
  ProgressWindowBase quiet;
  StderrMessages messages;
  for (auto _ : state) {
    for (const std::string& path : paths) {
      const auto trend = TrendEnvelope::Open(LoadTrendFile(path, messages), quiet, messages);
      benchmark::DoNotOptimize(trend->Totals().Sum);
    }
  }
}
BENCHMARK(BM_StatsOf20Trends)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AlignedExportOf20TrendsAtOneMinute(benchmark::State& state) {
  const std::vector<std::string> paths = AlignInputs();
  const std::vector<std::string> names = AlignedInputNames(paths);
  StderrMessages messages;
  for (auto _ : state) {
    const AlignedTable table(paths, 60 * kTicksPerSecond, {}, messages);
    std::size_t bytes = 0;
    WriteAlignedCsv(table, names, {AlignAggregate::Mean},
                    [&bytes](std::string_view text) { bytes += text.size(); });
    state.counters["rows"] = static_cast<double>(table.Rows());
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_AlignedExportOf20TrendsAtOneMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneHourOfA50MSampleFile(benchmark::State& state) {
  const std::string path = LongFile();
  // An hour in the middle: 25,000,000 s after the start.
  const int64_t from = kTicks1601To1970 + (kSeconds2005 + 25'000'000) * kTicksPerSecond;
  const TickRange hour{from, from + 3600 * kTicksPerSecond};
  StderrMessages messages;
  for (auto _ : state) {
    double sum = 0;
    int64_t count = 0;
    VisitRangeSamples({{path, 0}}, hour, messages, [&](const RangeBlock& block) {
      for (int64_t i = 0; i < block.count; ++i) sum += block.value[i];
      count += block.count;
      return true;
    });
    if (count != 3600) state.SkipWithError("not one hour of samples");
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_OneHourOfA50MSampleFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

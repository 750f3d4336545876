// The summary of a 50,000,000-sample data file of every record kind:
// `korvane-cli stats --buckets 1600 --no-cache` (the summary built from the
// file) against reading the same file with `dd bs=1M`, warm, the two run in
// turns and the medians compared; and the summary work of reopening the
// 2-byte file with its summary in the cache (the entry loaded, checked and
// taken back), in process.
//
//   bench_summary [--rounds N] [--kinds 0,3] [--cli OTHER] [benchmark flags]
//
// --cli OTHER: another korvane-cli (an earlier build) timed in the same turns,
// so that before and after compare within one run.
//
// Targets: stats at most 3x the read (2-byte and 16-byte events), a reopen
// with a warm cache entry within 20 ms. Pin it with taskset: the programs it
// starts inherit the cores.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchTrends.h"
#include "BinaryFile.h"
#include "DataFileEnvelope.h"
#include "EnvelopeCache.h"
#include "LeafReduction.h"
#include "MessageSink.h"
#include "SampleDecoder.h"
#include "clsDataHeader.h"

namespace {

constexpr int32_t kSamples = 50'000'000;
const std::string kFolder = "/tmp/korvane-bench-summary";
const std::string kCacheFolder = kFolder + "/cache";

std::string DataPath(int kind) { return kFolder + "/BIG" + benchtrends::kKindNames[kind] + ".000"; }

// Written once; a file of the right size is taken as written.
void EnsureFile(int kind) {
  const std::string path = DataPath(kind);
  struct stat st {};
  const auto size = static_cast<off_t>(trendwriter::HeaderSizeOf(benchtrends::VersionOf(kind)) +
                                       int64_t{kSamples} * (kind == 0   ? 2
                                                            : kind == 1 ? 8
                                                            : kind == 2 ? 12
                                                                        : 16));
  if (::stat(path.c_str(), &st) == 0 && st.st_size == size) return;
  benchtrends::WriteFile(path, benchtrends::DataFileBytes(kind, kSamples));
}

double Seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string StatsCall(const std::string& cli, const std::string& path) {
  return cli + " stats " + path + " --buckets 1600 --no-cache > /dev/null";
}

// dd and stats (and the other build's stats) in turns, after one warming run of each.
void CompareWithRead(int kind, int rounds, const std::string& other) {
  const std::string path = DataPath(kind);
  const std::string read = "dd if=" + path + " of=/dev/null bs=1M status=none";
  const std::string stats = StatsCall(KORVANE_CLI_PATH, path);
  const std::string otherStats = other.empty() ? std::string() : StatsCall(other, path);
  Seconds(read);
  Seconds(stats);
  if (!other.empty()) Seconds(otherStats);
  std::vector<double> reads, statsRuns, otherRuns;
  for (int i = 0; i < rounds; ++i) {
    reads.push_back(Seconds(read));
    statsRuns.push_back(Seconds(stats));
    if (!other.empty()) otherRuns.push_back(Seconds(otherStats));
  }
  const double r = MedianOf(reads), s = MedianOf(statsRuns);
  std::printf("%-10s dd %7.1f ms  stats --buckets 1600 %7.1f ms  %.2fx the read (target 3x)",
              benchtrends::kKindNames[kind], r * 1e3, s * 1e3, s / r);
  if (!other.empty()) {
    const double o = MedianOf(otherRuns);
    std::printf("  other build %7.1f ms  %.2fx", o * 1e3, o / r);
  }
  std::printf("\n");
}

// The summary work of a reopen whose entry is in the cache: the data file's
// header read and its envelope made, the entry loaded and checked, and the
// summary taken back from it.
void BM_ReopenFromCache(benchmark::State& state) {
  const std::string path = DataPath(0);
  const EnvelopeCache cache(kCacheFolder);
  {
    auto file = std::make_unique<BinaryFile>(path);
    auto header = std::make_shared<clsDataHeader>();
    QuietMessages silent;
    header->Load(*file, silent);
    DataFileEnvelope envelope(std::move(file), header);
    envelope.Build([](int64_t) { return true; });
    cache.Store(envelope.Identity(), envelope.SummaryBody());
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto file = std::make_unique<BinaryFile>(path);
    auto header = std::make_shared<clsDataHeader>();
    QuietMessages silent;
    header->Load(*file, silent);
    DataFileEnvelope envelope(std::move(file), header);
    const std::optional<std::string> kept = cache.Load(envelope.Identity());
    if (!kept || !envelope.RestoreSummary(*kept)) state.SkipWithError("the entry was not taken");
    bytes = kept ? kept->size() : 0;
    benchmark::DoNotOptimize(envelope.Totals());
  }
  state.counters["entry_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ReopenFromCache)->Unit(benchmark::kMillisecond);

// The reduction of the leaves of one 256 KiB piece of each kind's records,
// in the cache (what a thread of the build does between its reads), on one
// thread: the CPU time per sample, which a loaded machine disturbs little.
// (2-byte records: the reduction of the raw values; the others: ReduceStoredLeaves.)
void BM_ReduceLeaves(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  auto file = std::make_unique<BinaryFile>(DataPath(kind));
  auto header = std::make_shared<clsDataHeader>();
  QuietMessages silent;
  header->Load(*file, silent);
  const SampleDecoder decoder(*header);
  const int64_t size = decoder.RecordSize();
  const int64_t leaf = size == 2 ? 512 : size == 16 ? 64 : 128;
  const int64_t leaves = (int64_t{256} << 10) / (leaf * size) / 4 * 4;
  std::vector<std::byte> records(static_cast<std::size_t>(leaves * leaf * size));
  file->ReadAt(decoder.RecordPosition(1), records.data(), records.size());
  std::vector<StoredLeafStats> out(static_cast<std::size_t>(leaves));
  for (auto _ : state) {
    if (kind == 0) {
      for (int64_t i = 0; i < leaves; ++i) {
        benchmark::DoNotOptimize(ReduceTwoByteValues(records.data() + i * leaf * size, leaf));
      }
    } else {
      ReduceStoredLeaves(decoder, records.data(), leaf, leaves, out.data(),
                         state.range(1) ? LeafCode::Baseline : LeafCode::Best);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * leaves * leaf);
}
// Second argument 1: the baseline's code (two SSE2 lanes) instead of the best.
BENCHMARK(BM_ReduceLeaves)
    ->ArgsProduct({{0, 1, 2, 3}, {0}})
    ->ArgsProduct({{1, 2, 3}, {1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  std::string other;
  std::vector<int> kinds = {0, 1, 2, 3};
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--cli") == 0 && i + 1 < argc) {
      other = argv[++i];
    } else if (std::strcmp(argv[i], "--kinds") == 0 && i + 1 < argc) {
      kinds.clear();
      for (const char* p = argv[++i]; *p; ++p) {
        if (*p >= '0' && *p <= '3') kinds.push_back(*p - '0');
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  ::mkdir(kFolder.c_str(), 0777);
  for (const int kind : {0, 1, 2, 3}) EnsureFile(kind);
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const int kind : kinds) CompareWithRead(kind, rounds, other);
  return 0;
}

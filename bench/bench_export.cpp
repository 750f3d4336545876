// Speed of the listing and export engine on trends of 2,000,000 samples or
// more, and the peak memory of a whole history export.
//
//   bench_export [benchmark flags]
//
// The trends are written once into a folder under /tmp by the trend writer;
// every CSV goes to /tmp as well. After the timed runs the program starts
// itself once per trend to export it alone and reports that process's peak
// resident memory against the data file's size.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BenchTrends.h"
#include "BinaryFile.h"
#include "DataFileCsv.h"
#include "ExportHistoryCsv.h"
#include "LineList.h"
#include "ListSamples.h"
#include "MessageSink.h"
#include "TextFile.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

constexpr int32_t kSamples = 2'000'000;
const std::string kFolder = "/tmp/korvane-bench";
const std::string kCsvOut = "/tmp/korvane-bench-out.csv";

struct Trend {
  const char* name;  // history file TREND<name>.HST, data file .000
  std::string dataPath;
  std::string historyPath;
  int64_t dataBytes = 0;
};

Trend trends[benchtrends::kKinds];

void PrepareTrends() {
  ::mkdir(kFolder.c_str(), 0777);
  for (int i = 0; i < benchtrends::kKinds; ++i) {
    Trend& t = trends[i];
    t.name = benchtrends::kKindNames[i];
    const std::string base = kFolder + "/TREND" + t.name;
    t.historyPath = base + ".HST";
    t.dataPath = base + ".000";
    benchtrends::WriteFile(t.historyPath, benchtrends::HistoryFileBytes(i, 1));
    const std::string data = benchtrends::DataFileBytes(i, kSamples);
    benchtrends::WriteFile(t.dataPath, data);
    t.dataBytes = static_cast<int64_t>(data.size());
  }
}

// The messages and progress the benchmarks drop.
QuietMessages quiet;
ProgressWindowBase progress;

// Exports one data file in export mode; returns the CSV's size.
int64_t ExportDataFile(const Trend& t) {
  BinaryFile data(t.dataPath);
  const std::shared_ptr<clsDataFile> loaded = LoadTrendFile(t.dataPath, data, quiet).data;
  TextFile csv(kCsvOut);
  const ListResult r = ExportDataFileCsv(loaded, data, csv, 1, 1, true, progress, quiet);
  if (r.Ending != ListEnding::Completed || r.Value != kSamples) std::abort();
  csv.Close();
  return csv.BytesWritten();
}

// The CSV of the previous run is removed untimed: truncating tens of MiB of
// cached file pages is work of the file system, not of writing.
void RemoveOutput(benchmark::State& state) {
  state.PauseTiming();
  ::unlink(kCsvOut.c_str());
  state.ResumeTiming();
}

void BM_Export(benchmark::State& state) {
  const Trend& t = trends[state.range(0)];
  int64_t bytes = 0;
  for (auto _ : state) {
    RemoveOutput(state);
    bytes = ExportDataFile(t);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetLabel(t.name);
}
// The machine may be shared: read the medians of the repetitions.
BENCHMARK(BM_Export)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The I/O floor: the same CSV bytes written with plain buffered writes, in
// pieces of one line each, through the same output file class.
void BM_WriteFloor(benchmark::State& state) {
  const Trend& t = trends[state.range(0)];
  ExportDataFile(t);
  const std::string bytes = trendwriter::ReadFileBytes(kCsvOut);
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at) + 1;
    lines.emplace_back(bytes.data() + at, end - at);
    at = end;
  }
  for (auto _ : state) {
    RemoveOutput(state);
    TextFile csv(kCsvOut);
    for (std::string_view line : lines) csv.Write(line);
    csv.Close();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.SetLabel(t.name);
}
BENCHMARK(BM_WriteFloor)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

class StoredList : public SampleList {
 public:
  void SetVisible(bool v) override { visible_ = v; }
  bool Visible() const override { return visible_; }
  void Clear() override { lines_.clear(); }
  void AddItem(std::string_view line) override { lines_.emplace_back(line); }
  std::size_t Count() const { return lines_.size(); }

 private:
  bool visible_ = true;
  std::vector<std::string> lines_;
};

// One list page of 32,768 samples from the middle of the trend.
template <class List>
void BM_ListPage(benchmark::State& state) {
  const Trend& t = trends[state.range(0)];
  // The trends hold valid samples only: with Hide Invalid every line is
  // checked and listed all the same.
  const bool hideInvalid = state.range(1) != 0;
  BinaryFile data(t.dataPath);
  const std::shared_ptr<clsDataFile> loaded = LoadTrendFile(t.dataPath, data, quiet).data;
  List list;
  for (auto _ : state) {
    int32_t start = 1 + 30 * kPageSize;
    ListSamples(loaded, list, start, data, hideInvalid, progress, quiet);
    if (list.Count() != static_cast<std::size_t>(kPageSize)) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kPageSize);
  state.SetLabel(std::string(t.name) + (hideInvalid ? " hide invalid" : ""));
}
BENCHMARK(BM_ListPage<StoredList>)
    ->Name("BM_ListPage")
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ListPage<LineList>)
    ->Name("BM_ListPageFlatList")
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same page when the call before listed a trend of other scaling and
// units, so that no value text of the page is made yet: the first page of a
// 2-byte or 12-byte data file. The trend between is the other of the two.
void BM_ListPageNewScaling(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto loaded = [](const Trend& t, BinaryFile& data) {
    return LoadTrendFile(t.dataPath, data, quiet).data;
  };
  BinaryFile file(trends[kind].dataPath);
  BinaryFile otherFile(trends[2 - kind].dataPath);
  const auto data = loaded(trends[kind], file);
  const auto other = loaded(trends[2 - kind], otherFile);
  LineList list;
  for (auto _ : state) {
    state.PauseTiming();
    int32_t start = 1;
    ListSamples(other, list, start, otherFile, false, progress, quiet);
    state.ResumeTiming();
    start = 1 + 30 * kPageSize;
    ListSamples(data, list, start, file, false, progress, quiet);
    if (list.Count() != static_cast<std::size_t>(kPageSize)) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kPageSize);
  state.SetLabel(trends[kind].name);
}
BENCHMARK(BM_ListPageNewScaling)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Child mode: export one whole history file and leave.
int MeasureOne(const char* historyPath) {
  OpenedTrend trend = LoadTrendFile(historyPath, quiet);
  trend.report = "Bench report";
  return ExportHistoryCsv(ExportRequestOf(trend, kCsvOut), progress, quiet) == ExportOutcome::Saved
             ? 0
             : 1;
}

void ReportPeakMemory(const char* self) {
  std::printf("\nPeak resident memory of a whole history export (own process):\n");
  for (const Trend& t : trends) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(self, self, "--measure-export", t.historyPath.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const double peakMiB = usage.ru_maxrss / 1024.0;
    const double fileMiB = t.dataBytes / 1048576.0;
    std::printf("  %-10s data file %7.1f MiB, peak %7.1f MiB, limit %7.1f MiB: %s%s\n", t.name,
                fileMiB, peakMiB, fileMiB + 32, peakMiB <= fileMiB + 32 ? "within" : "OVER",
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (export failed)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--measure-export") == 0) return MeasureOne(argv[2]);

  PrepareTrends();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportPeakMemory("/proc/self/exe");
  return 0;
}

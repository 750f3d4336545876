// The chart on a 50,000,000-sample 2-byte data file (100 MB): opening and
// drawing it whole, a zoom or pan frame at 1,920 pixels, the summary's memory
// against the file; a frame with 8 and with 16 series of 10,000,000 samples
// each (two units, so two value axes); adding a second 50,000,000-sample
// trend to a chart; then, as whole programs, `korvane-cli stats --buckets
// 1600` and `korvane --export-chart` against reading the file with dd.
//
//   bench_chart [--no-programs] [benchmark flags]
//
// --no-programs leaves out the whole-program comparison with dd at the end.
//
// Targets: whole chart within 1 s of opening, a frame within 16 ms (also with
// 8 and 16 series), adding a trend within its open time, summary at most 1/8
// of the file; stats at most 3x the read, the export at most 4x the
// read more than the export of a tiny file. Pin it to one core (taskset).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChartPainter.h"
#include "ChartSeriesData.h"
#include "ThreadTools.h"
#include "TrendEnvelope.h"
#include "TrendWriter.h"

namespace {

using namespace trendwriter;

constexpr int64_t kSamples = 50'000'000;
constexpr int kWidth = 1920, kHeight = 600;
const std::string kFolder = "/tmp/korvane-bench-chart";
const std::string kBig = kFolder + "/BIG.000";
const std::string kTiny = kFolder + "/TINY.000";

constexpr int64_t kSeriesSamples = 10'000'000;
constexpr int kSeriesFiles = 8;
std::string SeriesPath(int i) { return kFolder + "/SERIES" + std::to_string(i) + ".000"; }

DataHeaderFields Header(int64_t count, const std::string& units = "%") {
  DataHeaderFields h;
  h.Version = 5;
  h.EngZero = 0;
  h.EngFull = 100;
  h.sEngUnits = units;
  h.SamplePeriodRaw = 1000;
  h.StartTime = 1104537600;
  h.FilePointer = static_cast<int32_t>(count - count / 50);
  return h;
}

// A slow wave with noise and a few NA samples, written in pieces.
void WriteTrend(const std::string& path, int64_t count, const std::string& units = "%") {
  struct stat st {};
  const std::string header = DataHeaderBytes(Header(count, units));
  if (::stat(path.c_str(), &st) == 0 &&
      st.st_size == static_cast<off_t>(header.size() + 2 * count)) {
    return;
  }
  std::ofstream out(path, std::ios::binary);
  out << header;
  std::vector<int16_t> piece;
  for (int64_t i = 0; i < count;) {
    piece.clear();
    for (; i < count && piece.size() < (1 << 20); ++i) {
      const double wave = std::sin(static_cast<double>(i) / 400'000.0) * 12000;
      piece.push_back(static_cast<int16_t>(i % 10007 == 0 ? -32001 : 16000 + wave + i % 97 * 20));
    }
    out << Samples2Bytes(piece);
  }
}

ChartScene Open(const std::string& path) {
  ProgressWindowBase quiet;
  QuietMessages silent;
  ChartScene scene;
  scene.AddTrend(TrendEnvelope::Open(LoadTrendFile(path, silent), quiet, silent));
  return scene;
}

// A frame drawn at 1,920 pixels into one image kept from frame to frame, as
// a window keeps its frame: with the team of threads and the readings a
// window keeps for its frames, or (for a first frame) with threads started
// for it.
void DrawWhole(const ChartScene& scene, TimeView view, ThreadTeam* team = nullptr,
               SeriesReadings* readings = nullptr) {
  static QImage frame(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&frame);
  PaintChart(painter, frame.rect(), scene, view, {}, ChartColours::Light(), team, readings);
}

// The zoom and pan views from the whole range down to a few hundred samples.
std::vector<TimeView> ZoomsAndPans(TimeView all) {
  std::vector<TimeView> views;
  for (TimeView v = all; v.T1 - v.T0 > 300 * 10'000'000LL;) {
    views.push_back(v);
    views.push_back(PanView(v, (v.T1 - v.T0) / 7, all));
    v = ZoomView(v, v.T0 + (v.T1 - v.T0) / 3, 0.5, all);
  }
  return views;
}

// The chart is let go untimed here and below: closing a chart is not part of
// opening one or of adding to it (the memory of its summaries given back to
// the system can take several milliseconds).
void BM_OpenAndDrawWhole(benchmark::State& state) {
  std::size_t summary = 0;
  for (auto _ : state) {
    auto scene = std::make_unique<ChartScene>(Open(kBig));
    DrawWhole(*scene, scene->Whole());
    summary = scene->TrendAt(0)->SummaryBytes();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  struct stat st {};
  ::stat(kBig.c_str(), &st);
  state.counters["summary_share_of_file"] = static_cast<double>(summary) / st.st_size;
}
BENCHMARK(BM_OpenAndDrawWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same from a cold cache: the file's pages are dropped before each open
// (posix_fadvise, so only this file leaves the cache).
void BM_OpenAndDrawWholeCold(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const int fd = ::open(kBig.c_str(), O_RDONLY);
    if (fd >= 0) {
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    }
    state.ResumeTiming();
    const ChartScene scene = Open(kBig);
    DrawWhole(scene, scene.Whole());
  }
}
BENCHMARK(BM_OpenAndDrawWholeCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame per iteration, through zooms from the whole trend down to a few
// hundred samples and pans at each, as wheel and drag give them.
void BM_ZoomPanFrame(benchmark::State& state) {
  static const ChartScene scene = Open(kBig);
  const std::vector<TimeView> views = ZoomsAndPans(scene.Whole());
  ThreadTeam team(AvailableCores());
  SeriesReadings readings;
  std::size_t i = 0;
  for (auto _ : state) DrawWhole(scene, views[i++ % views.size()], &team, &readings);
  state.counters["views"] = static_cast<double>(views.size());
}
BENCHMARK(BM_ZoomPanFrame)->Unit(benchmark::kMillisecond);

// Frames with many series: each of the 8 files of 10,000,000 samples once
// (state.range(0) == 8) or twice (16), or the first alone (1). The slowest
// view's median frame is counted too, since the target holds for every frame.
void BM_ManySeriesFrame(benchmark::State& state) {
  ProgressWindowBase quiet;
  QuietMessages silent;
  ChartScene scene;
  for (int64_t n = 0; n < state.range(0); ++n) {
    scene.AddTrend(TrendEnvelope::Open(
        LoadTrendFile(SeriesPath(static_cast<int>(n % kSeriesFiles)), silent), quiet, silent));
  }
  const std::vector<TimeView> views = ZoomsAndPans(scene.Whole());
  std::vector<std::vector<double>> times(views.size());
  ThreadTeam team(AvailableCores());
  SeriesReadings readings;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    DrawWhole(scene, views[i % views.size()], &team, &readings);
    times[i++ % views.size()].push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  double slowest = 0;
  for (std::vector<double>& t : times) {
    if (t.empty()) continue;
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    slowest = std::max(slowest, t[t.size() / 2]);
  }
  state.counters["series"] = static_cast<double>(scene.Series().size());
  state.counters["slowest_view_ms"] = slowest;
}
BENCHMARK(BM_ManySeriesFrame)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// What such a frame reads, without the painting: each series' value range and
// its columns at 1,920 pixels.
void BM_ManySeriesRead(benchmark::State& state) {
  ProgressWindowBase quiet;
  QuietMessages silent;
  ChartScene scene;
  for (int64_t n = 0; n < state.range(0); ++n) {
    scene.AddTrend(TrendEnvelope::Open(
        LoadTrendFile(SeriesPath(static_cast<int>(n % kSeriesFiles)), silent), quiet, silent));
  }
  std::vector<SeriesSource> sources;
  for (const ChartSeries& series : scene.Series()) sources.push_back({&series.Data(), series.File});
  const std::vector<TimeView> views = ZoomsAndPans(scene.Whole());
  ThreadTeam team(AvailableCores());
  std::size_t i = 0;
  for (auto _ : state) {
    const TimeView view = views[i++ % views.size()];
    double lo = 0, hi = 0;
    for (const SeriesSource& source : sources) AddFiniteRange(*source.data, view, lo, hi);
    benchmark::DoNotOptimize(ReadSeriesDrawings(sources, view, kWidth, kWidth, team));
  }
}
BENCHMARK(BM_ManySeriesRead)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// Adding a second 50,000,000-sample trend to a chart that shows one, to the
// chart drawn again. The chart has drawn the first trend, keeping its
// readings from frame to frame as a window does.
void BM_AddTrendAndDraw(benchmark::State& state) {
  ProgressWindowBase quiet;
  QuietMessages silent;
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<ChartScene>(Open(kBig));
    auto readings = std::make_unique<SeriesReadings>();
    DrawWhole(*scene, scene->Whole(), nullptr, readings.get());
    state.ResumeTiming();
    scene->AddTrend(TrendEnvelope::Open(LoadTrendFile(kBig, silent), quiet, silent));
    DrawWhole(*scene, scene->Whole(), nullptr, readings.get());
    state.PauseTiming();
    scene.reset();
    readings.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddTrendAndDraw)->Unit(benchmark::kMillisecond)->Iterations(3);

double Seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of five runs, after one that warms the cache.
double Median(const std::string& command) {
  Seconds(command);
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) runs.push_back(Seconds(command));
  std::sort(runs.begin(), runs.end());
  return runs[2];
}

void CompareWithRead() {
  const double read = Median("dd if=" + kBig + " of=/dev/null bs=1M status=none");
  const double stats =
      Median(std::string(KORVANE_CLI_PATH) + " stats " + kBig + " --buckets 1600 > /dev/null");
  const std::string exportCall =
      "env -u DISPLAY " + std::string(KORVANE_VIEWER_PATH) + " --export-chart ";
  const double big = Median(exportCall + kBig + " -o " + kFolder + "/big.png");
  const double tiny = Median(exportCall + kTiny + " -o " + kFolder + "/tiny.png");
  std::printf("read (dd bs=1M, warm)      %8.1f ms\n", read * 1e3);
  std::printf("stats --buckets 1600       %8.1f ms  %.2fx the read (target 3x)\n", stats * 1e3,
              stats / read);
  std::printf("--export-chart, 100 MB     %8.1f ms\n", big * 1e3);
  std::printf("--export-chart, tiny file  %8.1f ms  difference %.2fx the read (target 4x)\n",
              tiny * 1e3, (big - tiny) / read);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const bool programs = !(argc > 1 && std::string(argv[1]) == "--no-programs");
  if (!programs) {
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  QGuiApplication app(argc, argv);
  ::mkdir(kFolder.c_str(), 0777);
  WriteTrend(kBig, kSamples);
  WriteTrend(kTiny, 100);
  for (int i = 0; i < kSeriesFiles; ++i)
    WriteTrend(SeriesPath(i), kSeriesSamples, i % 2 ? "degC" : "%");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (programs) CompareWithRead();
  return 0;
}

// Times the viewer window from the Open command to a full page of 32,768
// samples on screen (the list painted), and a page flip with the page
// controls. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise. Target: 100 ms or less for each.
//
// With the chart checked, from Open to the chart of the 50,000,000-sample file
// bench_chart writes (/tmp/korvane-bench-chart/BIG.000) drawn, warm and with
// the file's pages dropped from the cache first. Targets: 300 ms warm, 1 s
// cold.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "ChartPane.h"
#include "MessageSink.h"
#include "TrendWriter.h"
#include "frmReader.h"

namespace {

using namespace trendwriter;

// A 2-byte periodic data file of `count` samples, scaled to percent, with a
// few marked samples as a real trend has.
std::string DataFile(int32_t count) {
  DataHeaderFields h;
  h.Title = "Bench level";
  h.Version = 5;
  h.EngZero = 0;
  h.EngFull = 100;
  h.sEngUnits = "%";
  h.SamplePeriodRaw = 1000;
  h.StartTime = 1104537600;
  h.FilePointer = count;
  std::vector<int16_t> values(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    values[static_cast<std::size_t>(i)] = static_cast<int16_t>(i % 977 == 0 ? -32001 : i % 32000);
  }
  return DataHeaderBytes(h) + Samples2Bytes(values);
}

struct Viewer {
  Viewer() : path(files.Write("BENCH.000", DataFile(80000))) {
    window.SetOpenDialog([this](const std::string&, const std::string&, int32_t) { return path; });
    window.show();
    QCoreApplication::processEvents();
    open = window.findChild<QPushButton*>(QStringLiteral("cmdOpen"));
    next = window.findChild<QLabel*>(QStringLiteral("lblNext"));
    prev = window.findChild<QLabel*>(QStringLiteral("lblPrev"));
    list = window.findChild<QListView*>(QStringLiteral("lstData"));
  }
  // Lets the window paint what the command left, as the screen would show it.
  void Paint() {
    list->viewport()->repaint();
    QCoreApplication::processEvents();
  }

  TempDir files;
  std::string path;
  QuietMessages messages;
  ProgressWindowBase progress;
  frmReader window{messages, progress};
  QPushButton* open = nullptr;
  QLabel* next = nullptr;
  QLabel* prev = nullptr;
  QListView* list = nullptr;
};

Viewer& TheViewer() {
  static auto* viewer = new Viewer();
  return *viewer;
}

void BM_OpenToFullPage(benchmark::State& state) {
  Viewer& v = TheViewer();
  for (auto _ : state) {
    v.open->click();
    v.Paint();
    if (v.window.SampleList().Count() != 32768) state.SkipWithError("page not full");
  }
  state.SetItemsProcessed(state.iterations() * 32768);
}
BENCHMARK(BM_OpenToFullPage)->Unit(benchmark::kMillisecond);

void BM_PageFlip(benchmark::State& state) {
  Viewer& v = TheViewer();
  v.open->click();
  for (auto _ : state) {
    // Each iteration is one flip, alternating forward and back.
    QLabel* control = v.window.Session().PageStart() == 1 ? v.next : v.prev;
    QTest::mouseClick(control, Qt::LeftButton);
    v.Paint();
    if (v.window.SampleList().Count() != 32768) state.SkipWithError("page not full");
  }
  state.SetItemsProcessed(state.iterations() * 32768);
}
BENCHMARK(BM_PageFlip)->Unit(benchmark::kMillisecond);

// The chart is kept when the same file is opened again: the opens alternate
// between the file and a link to it, so each one summarises the file afresh.
struct ChartViewer {
  ChartViewer() {
    ::unlink(kLink.c_str());
    if (::symlink(kBig.c_str(), kLink.c_str()) != 0) return;
    window.SetOpenDialog([this](const std::string&, const std::string&, int32_t) {
      flip = !flip;
      return flip ? kBig : kLink;
    });
    window.show();
    window.findChild<QCheckBox*>(QStringLiteral("chkChart"))->setChecked(true);
    QCoreApplication::processEvents();
    open = window.findChild<QPushButton*>(QStringLiteral("cmdOpen"));
  }
  void OpenAndDraw() {
    open->click();
    window.Chart().View().repaint();
    QCoreApplication::processEvents();
  }
  static inline const std::string kBig = "/tmp/korvane-bench-chart/BIG.000";
  static inline const std::string kLink = "/tmp/korvane-bench-chart/BIG-LINK.000";
  QuietMessages messages;
  ProgressWindowBase progress;
  frmReader window{messages, progress};
  QPushButton* open = nullptr;
  bool flip = false;
};

void OpenToChartDrawn(benchmark::State& state, bool cold) {
  if (::access(ChartViewer::kBig.c_str(), R_OK) != 0) {
    state.SkipWithError("run bench_chart first: it writes the 50 M-sample file");
    return;
  }
  static auto* viewer = new ChartViewer();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      const int fd = ::open(ChartViewer::kBig.c_str(), O_RDONLY);
      if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
      }
      state.ResumeTiming();
    }
    viewer->OpenAndDraw();
    if (!viewer->window.Chart().View().Trend()) state.SkipWithError("no chart");
  }
}
void BM_OpenToChartDrawn(benchmark::State& state) { OpenToChartDrawn(state, false); }
void BM_OpenToChartDrawnCold(benchmark::State& state) { OpenToChartDrawn(state, true); }
BENCHMARK(BM_OpenToChartDrawn)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_OpenToChartDrawnCold)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

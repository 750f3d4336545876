#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "ChartExport.h"
#include "ChartMeasure.h"
#include "ChartPane.h"
#include "ChartRangeExport.h"
#include "ChartView.h"
#include "MessageRecorder.h"
#include "ProgressWindow.h"
#include "QtTestApp.h"
#include "ReaderFixture.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

using namespace trendwriter;

constexpr int64_t kSecond = 10'000'000;
constexpr int64_t k2005 = 127'490'112'000'000'000;  // 2005-01-01 00:00 GMT
constexpr int kSamples = 600;

// A history file of three data files sampled every second from 2005-01-01:
// PLANT.000 a level in % (2-byte, i % 100 percent), PLANT.001 a temperature in
// degC (8-byte, 20 + i / 100, with NaN and infinities among them), PLANT.002
// another level in %.
std::string PlantTrend(const TempDir& dir, const std::string& name = "PLANT") {
  MasterFields master;
  master.nFiles = 3;
  dir.Write(name + ".HST", HistoryFileBytes(master, {{}, {}, {}}));
  DataHeaderFields level;
  level.Title = "Tank level";
  level.sEngUnits = "%";
  level.StartTime = 1104537600;
  level.DataLength = level.FilePointer = kSamples;
  std::vector<int16_t> percent;
  for (int i = 0; i < kSamples; ++i) percent.push_back(static_cast<int16_t>(i % 100 * 320));
  dir.Write(name + ".000", DataHeaderBytes(level) + Samples2Bytes(percent));
  level.Title = "Tank 2 level";
  dir.Write(name + ".002", DataHeaderBytes(level) + Samples2Bytes(percent));

  DataHeaderFields temp;
  temp.Title = "Flow temperature";
  temp.Version = 6;
  temp.RawFull = temp.EngFull = 0;
  temp.sEngUnits = "degC";
  temp.StartTime = k2005;
  temp.DataLength = temp.FilePointer = kSamples;
  std::vector<double> degrees;
  for (int i = 0; i < kSamples; ++i) degrees.push_back(20 + i / 100.0);
  degrees[100] = std::numeric_limits<double>::quiet_NaN();
  degrees[200] = std::numeric_limits<double>::infinity();
  degrees[300] = -std::numeric_limits<double>::infinity();
  dir.Write(name + ".001", DataHeaderBytes(temp) + Samples8Bytes(degrees));
  return dir.PathOf(name + ".HST");
}

std::shared_ptr<const TrendEnvelope> Open(const std::string& path) {
  ProgressWindowBase progress;
  QuietMessages quiet;
  return TrendEnvelope::Open(LoadTrendFile(path, quiet), progress, quiet);
}

TEST(ChartSeries, EveryDataFileIsASeriesAndEveryUnitsTextALane) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  ChartView view;
  view.resize(1200, 500);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.SetTrend(Open(PlantTrend(dir)));
  view.repaint();
  const ChartScene& scene = view.Scene();
  ASSERT_EQ(scene.Series().size(), 3U);
  EXPECT_EQ(scene.Series()[0].Label(), "PLANT.000 Tank level [%]");
  EXPECT_EQ(scene.Series()[1].Label(), "PLANT.001 Flow temperature [degC]");
  ASSERT_EQ(view.Layout().lanes.size(), 2U);
  EXPECT_EQ(view.Layout().lanes[0].units, "%");
  EXPECT_EQ(view.Layout().lanes[0].series, (std::vector<int>{0, 2}));
  EXPECT_EQ(view.Layout().lanes[1].units, "degC");
  // The temperature's axis comes from its finite values only.
  const ValueScale degC = view.Layout().lanes[1].scale;
  EXPECT_LT(degC.Lo, 20);
  EXPECT_GT(degC.Lo, 19);
  EXPECT_GT(degC.Hi, 25.99);
  EXPECT_LT(degC.Hi, 27);

  // A click on a legend entry hides its series; the lane goes with its last one.
  const QRect entry = view.Layout().legend[1].rect;
  QTest::mouseClick(&view, Qt::LeftButton, {}, entry.center());
  EXPECT_FALSE(view.Scene().Series()[1].Shown);
  view.repaint();
  EXPECT_EQ(view.Layout().lanes.size(), 1U);
  QTest::mouseClick(&view, Qt::LeftButton, {}, entry.center());
  EXPECT_TRUE(view.Scene().Series()[1].Shown);

  // The readout: for each shown series the sample nearest the pointer's time.
  view.SetView({k2005 + 95 * kSecond, k2005 + 105 * kSecond});
  view.repaint();
  const QRect plot = view.Layout().plot;
  const auto xOf = [&](int64_t t) {
    return plot.left() + static_cast<int>(PixelOfTicks(view.View(), t, plot.width()));
  };
  const struct {
    int second;
    std::vector<QString> lines;
  } reads[] = {
      {99,
       {"PLANT.000\t100. 01/01/2005 00:01:39.000 GMT\t31680 [99 %]",
        "PLANT.001\t100. 01/01/2005 00:01:39.000 GMT\t20.99 degC",
        "PLANT.002\t100. 01/01/2005 00:01:39.000 GMT\t31680 [99 %]"}},
      {101,
       {"PLANT.000\t102. 01/01/2005 00:01:41.000 GMT\t320 [1 %]",
        "PLANT.001\t102. 01/01/2005 00:01:41.000 GMT\t21.01 degC",
        "PLANT.002\t102. 01/01/2005 00:01:41.000 GMT\t320 [1 %]"}},
  };
  for (const auto& r : reads) {
    QTest::mouseMove(&view, QPoint(xOf(k2005 + r.second * kSecond) + 1, plot.center().y()));
    EXPECT_EQ(view.HoverText().split('\n'), QStringList(r.lines.begin(), r.lines.end()));
  }
  // A zoom refreshes it for the time now under the pointer; a new trend clears it.
  const QString before = view.HoverText();
  view.SetView({k2005 + 195 * kSecond, k2005 + 205 * kSecond});
  EXPECT_NE(view.HoverText(), before);
  EXPECT_TRUE(view.HoverText().startsWith("PLANT.000\t202. ")) << view.HoverText().toStdString();
  view.SetTrend(nullptr);
  EXPECT_EQ(view.HoverText(), "");
}

TEST(ChartSeries, CursorsMeasureEachSeriesAndHistoryGoesBackAndForward) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  ChartView view;
  view.resize(1200, 500);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.SetTrend(Open(PlantTrend(dir)));
  view.repaint();
  const TimeView all = view.View();

  view.SetCursor(false, k2005 + 150 * kSecond);
  EXPECT_EQ(view.Measurement(), "") << "one cursor measures nothing";
  view.SetCursor(true, k2005 + 249 * kSecond);
  const QStringList lines = view.Measurement().split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0],
            "A 2005-01-01T00:02:30.000Z   B 2005-01-01T00:04:09.000Z   B - A 0:01:39.000");
  // Samples 150..249: the level runs 50..99 then 0..49; the temperature
  // 21.5..22.49 with an infinity at 200 that is no value.
  EXPECT_EQ(lines[1], "PLANT.000:   B - A -1 %   count 100   least 0   greatest 99   mean 49.5");
  const CursorStats temp =
      MeasureSeries(view.Scene().Series()[1], k2005 + 150 * kSecond, k2005 + 249 * kSecond);
  ASSERT_TRUE(temp.At[0] && temp.At[1]);
  EXPECT_DOUBLE_EQ(*temp.At[0], 21.5);
  EXPECT_DOUBLE_EQ(*temp.At[1], 22.49);

  // Ctrl+click sets cursor A, Ctrl+Shift+click cursor B; Escape clears them.
  const QRect plot = view.Layout().plot;
  QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier,
                    QPoint(plot.left() + 100, plot.center().y()));
  EXPECT_EQ(view.Marks().cursorA, view.TicksAtX(plot.left() + 100));
  QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
                    QPoint(plot.left() + 300, plot.center().y()));
  EXPECT_EQ(view.Marks().cursorB, view.TicksAtX(plot.left() + 300));
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_FALSE(view.Marks().cursorA || view.Marks().cursorB);

  // Zooms are remembered: Alt+Left and Backspace go back, Alt+Right forward.
  QTest::keyClick(&view, Qt::Key_Plus);
  const TimeView zoomed = view.View();
  QTest::keyClick(&view, Qt::Key_Plus);
  QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(view.View(), zoomed);
  QTest::keyClick(&view, Qt::Key_Backspace);
  EXPECT_EQ(view.View(), all);
  QTest::keyClick(&view, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(view.View(), zoomed);

  // Ctrl+wheel zooms the value axis under the pointer and leaves time alone.
  view.repaint();
  const ChartLane lane = view.Layout().lanes[1];
  QWheelEvent wheel(QPointF(lane.rect.center()), view.mapToGlobal(QPointF(lane.rect.center())), {},
                    {0, 120}, Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&view, &wheel);
  view.repaint();
  EXPECT_EQ(view.View(), zoomed);
  EXPECT_NEAR(view.Layout().lanes[1].scale.Hi - view.Layout().lanes[1].scale.Lo,
              (lane.scale.Hi - lane.scale.Lo) * 0.8, 1e-9);
  EXPECT_FALSE(view.Scene().AxisOf("degC").Automatic);

  // Another opened trend is drawn from its own values: a range typed or
  // zoomed for the last one does not carry over to it.
  view.SetAxis("%", {false, -2e9, 2e9, false});
  view.SetAxis("degC", {false, 1, 1e6, true});
  view.SetTrend(Open(PlantTrend(dir, "OTHER")));
  view.repaint();
  for (const char* units : {"%", "degC"}) {
    EXPECT_TRUE(view.Scene().AxisOf(units).Automatic) << units;
    EXPECT_FALSE(view.Scene().AxisOf(units).Log) << units;
  }
  EXPECT_LT(view.Layout().lanes[0].scale.Hi, 1000);
}

// A data file removed under an open chart: the sample read for
// a hover or a click names the error and the chart lets its trend go, where
// the error used to end the program.
TEST(ChartSeries, AFileGoneUnderTheChartIsToldNotFatal) {
  EnsureQtApp();
  // A repaint of the view drawn last reads nothing again, but checks the files.
  enum class Act { Hover, Click, Repaint };
  struct Case {
    const char* what;
    Act act;
  };
  for (const Case& c :
       {Case{"hover", Act::Hover}, Case{"click", Act::Click}, Case{"repaint", Act::Repaint}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ChartView view;
    view.resize(1200, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const std::string path = PlantTrend(dir);
    view.SetTrend(Open(path));
    view.repaint();
    const std::string file = dir.PathOf("PLANT.001");
    std::filesystem::remove(file);
    const QPoint at = view.Layout().plot.center();
    if (c.act == Act::Click) {
      QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
    } else if (c.act == Act::Hover) {
      QTest::mouseMove(&view, at);
    } else {
      view.repaint();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.Trend() == nullptr; }, 5000));
    EXPECT_TRUE(view.Scene().Series().empty());
    EXPECT_TRUE(view.Message().startsWith("No chart: Error #")) << view.Message().toStdString();
    EXPECT_TRUE(view.Message().endsWith(QString::fromStdString(": " + file)))
        << view.Message().toStdString();
    view.repaint();
    // The same file, opened again once it is whole, is drawn again.
    PlantTrend(dir);
    view.SetTrend(Open(path));
    view.repaint();
    EXPECT_EQ(view.Scene().Series().size(), 3U);
  }
}

// The SVG names every data file with its units, and its value labels lie
// inside the image whatever their width.
TEST(ChartSeries, TheExportDrawsSeveralFilesWithTheirNamesAndUnits) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  const std::string plant = PlantTrend(dir);
  DataHeaderFields big;
  big.sEngUnits = "kPa";
  big.EngZero = -2e9;
  big.EngFull = 2e9;
  big.StartTime = 1104537600;
  big.DataLength = big.FilePointer = 3;
  const std::string other =
      dir.Write("BIG.000", DataHeaderBytes(big) + Samples2Bytes({0, 16000, 32000}));
  ChartExportRequest request =
      ParseChartExportArgs({"--export-chart", plant, other, "-o", dir.PathOf("c.svg")});
  ASSERT_EQ(request.inputs, (std::vector<std::string>{plant, other}));
  ASSERT_TRUE(WriteChartImage(request, quiet));
  QFile file(QString::fromStdString(request.output));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString svg = QString::fromUtf8(file.readAll());
  for (const char* text :
       {"PLANT.000 Tank level [%]", "PLANT.001 Flow temperature [degC]",
        "PLANT.002 Tank 2 level [%]", "BIG.000 [kPa]", ">degC<", ">kPa<", ">-2000000000<",
        ">-1000000000<", ">0<", ">1000000000<", ">2000000000<"}) {
    EXPECT_TRUE(svg.contains(text)) << text;
  }
  // Every text starts inside the image.
  const QRegularExpression x(QStringLiteral("<text[^>]* x=\"(-?[0-9.]+)\""));
  int texts = 0;
  for (auto it = x.globalMatch(svg); it.hasNext(); ++texts) {
    EXPECT_GE(it.next().captured(1).toDouble(), 0);
  }
  EXPECT_GT(texts, 10);
}

// A 2-byte data file of `count` samples a second apart from 2005-01-01 in kPa.
std::string PressureFile(const TempDir& dir, const std::string& name, int count) {
  DataHeaderFields h;
  h.sEngUnits = "kPa";
  h.StartTime = 1104537600;
  h.DataLength = h.FilePointer = count;
  std::vector<int16_t> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<int16_t>(i * 7 % 32000));
  return dir.Write(name, DataHeaderBytes(h) + Samples2Bytes(values));
}

QAction* ActionNamed(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text().remove('&').startsWith(text)) return action;
  }
  return nullptr;
}

TEST(ChartSeries, TrendsAreAddedAndRemovedAndTheChartSavedAsTheExportDrawsIt) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  const std::string plant = PlantTrend(dir);
  const std::string pressure = PressureFile(dir, "PRESS.000", 400);
  const std::string dropped = PressureFile(dir, "DROP.000", 50);
  ProgressWindowBase progress;
  ChartPane pane(progress, quiet);
  pane.resize(1000, 420);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  pane.ShowTrend(LoadTrendFile(plant, quiet));
  ChartView& view = pane.View();
  std::string save;
  pane.SetFileChooser([&](ChartPane::FileChoice choice) {
    return choice == ChartPane::FileChoice::AddTrend ? pressure : save;
  });

  // Add to Chart from the chart's menu: the pressure's series joins on the
  // same time axis.
  view.repaint();
  std::unique_ptr<QMenu> addMenu(view.ContextMenu(view.Layout().plot.center()));
  ActionNamed(*addMenu, "Add to Chart")->trigger();
  EXPECT_EQ(pane.LastProblem(), "");
  ASSERT_EQ(view.Scene().TrendCount(), 2);
  ASSERT_EQ(view.Scene().Series().size(), 4U);
  EXPECT_EQ(view.Scene().Series()[3].Label(), "PRESS.000 [kPa]");
  EXPECT_EQ(view.Trend(), view.Scene().TrendAt(0)) << "the opened trend stays the first";

  // A drop with Ctrl adds its file; without Ctrl it is the window's to open.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
  for (const Qt::KeyboardModifiers mods :
       {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(&pane, &enter);
    EXPECT_EQ(enter.isAccepted(), mods != Qt::NoModifier);
    if (!enter.isAccepted()) continue;
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(&pane, &drop);
  }
  EXPECT_EQ(view.Scene().TrendCount(), 3);
  // A new opened trend keeps the added ones.
  pane.ShowTrend(LoadTrendFile(plant, quiet));

  // The menu removes an added trend.
  view.repaint();
  const QPoint inPlot = view.Layout().plot.center();
  std::unique_ptr<QMenu> menu(view.ContextMenu(inPlot));
  QAction* remove = ActionNamed(*menu, "Remove DROP.000 from Chart");
  ASSERT_NE(remove, nullptr);
  remove->trigger();
  EXPECT_EQ(view.Scene().TrendCount(), 2);
  EXPECT_EQ(ActionNamed(*menu, "Remove PLANT"), nullptr) << "the opened trend is not removed";

  // Save Chart As writes what --export-chart draws for the same view and size.
  view.SetView({k2005 + 60 * kSecond, k2005 + 300 * kSecond});
  save = dir.PathOf("window.png");
  menu.reset(view.ContextMenu(inPlot));
  ActionNamed(*menu, "Save Chart As")->trigger();
  ASSERT_EQ(pane.LastProblem(), "");
  ChartExportRequest request = ParseChartExportArgs(
      {"--export-chart", plant, pressure, "-o", dir.PathOf("cli.png"), "--size",
       std::to_string(view.width()) + "x" + std::to_string(view.height()), "--from",
       "2005-01-01T00:01:00Z", "--to", "2005-01-01T00:05:00Z"});
  ASSERT_TRUE(WriteChartImage(request, quiet));
  EXPECT_TRUE(ReadFileBytes(save) == ReadFileBytes(dir.PathOf("cli.png")));
  // Through the same guard: a file of a trend shown is never written.
  const std::string before = ReadFileBytes(pressure);
  EXPECT_TRUE(pane.SaveChart(pressure).contains(QString::fromStdString(pressure)));
  EXPECT_EQ(ReadFileBytes(pressure), before);

  // The value axis under the pointer turns logarithmic from the menu.
  view.repaint();
  const QPoint inLane = view.Layout().lanes[0].rect.center();
  const QString units = view.Layout().LaneAt(inLane)->units;
  menu.reset(view.ContextMenu(inLane));
  ActionNamed(*menu, "Logarithmic Scale")->setChecked(true);
  EXPECT_TRUE(view.Scene().AxisOf(units).Log);
  view.repaint();
  EXPECT_EQ(view.Layout().LaneAt(inLane)->units, units);
  EXPECT_TRUE(view.Layout().LaneAt(inLane)->scale.Log);
}

// NaN and the infinities are drawn as NA is: no spike to an edge, no block
// over a lane, in the line through the samples and in the envelope alike.
TEST(ChartSeries, NonFiniteValuesAreGapsNotSpikes) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  PlantTrend(dir);
  ChartScene scene;
  scene.AddTrend(Open(dir.PathOf("PLANT.001")));
  const QColor na = ChartColours::Light().NA;
  for (const int width : {1400, 300}) {  // the samples' line, then their envelope
    QImage image(width, 300, QImage::Format_RGB32);
    ChartLayout layout;
    {
      QPainter painter(&image);
      layout = PaintChart(painter, image.rect(), scene, scene.Whole(), {}, ChartColours::Light());
    }
    ASSERT_EQ(layout.lanes.size(), 1U);
    const QRect lane = layout.lanes[0].rect;
    // The finite values keep 5 % of the lane clear above and below them; a
    // spike or block would cross those rows (the units box and the NA band
    // along the foot left aside). The curve is blue, antialiased or not.
    const auto blue = [](const QColor& c) { return c.blue() - c.red() > 60; };
    int nearEdge = 0, curvePixels = 0, marks = 0;
    for (int x = lane.left() + 60; x < lane.right(); ++x) {
      for (int y = lane.top() + 1; y < lane.bottom(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c == na) ++marks;
        if (!blue(c)) continue;
        ++curvePixels;
        if (y < lane.top() + 6 || (y > lane.bottom() - 9 && y < lane.bottom() - 4)) ++nearEdge;
      }
    }
    EXPECT_GT(curvePixels, width / 4) << width;
    EXPECT_EQ(nearEdge, 0) << "a spike or block reaches the lane's edge at width " << width;
    EXPECT_GT(marks, 0) << "the non-finite samples are marked";
  }
}

#ifdef KORVANE_CLI_PATH
// Export Range writes what the command-line export writes for the same range,
// between the cursors or else over the visible range, in both formats.
TEST(ChartSeries, ExportRangeWritesWhatTheCommandLineExportWrites) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  const std::string plant = PlantTrend(dir);
  ProgressWindowBase progress;
  ChartPane pane(progress, quiet);
  pane.resize(1000, 420);
  pane.ShowTrend(LoadTrendFile(plant, quiet));
  ChartView& view = pane.View();
  const auto cli = [&](const std::string& args, const std::string& out) {
    const std::string command = "'" + std::string(KORVANE_CLI_PATH) + "' export '" + plant + "' " +
                                args + " -o '" + out + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFileBytes(out);
  };
  // Cursors at 60 s and just before 120 s: the samples from 60 to 119 s.
  view.SetCursor(true, k2005 + 120 * kSecond - 1);
  view.SetCursor(false, k2005 + 60 * kSecond);
  const std::string range = "--from 2005-01-01T00:01:00Z --to 2005-01-01T00:02:00Z";
  ASSERT_EQ(pane.ExportRange(dir.PathOf("viewer.csv"), false), "");
  EXPECT_TRUE(ReadFileBytes(dir.PathOf("viewer.csv")) == cli(range, dir.PathOf("cli-viewer.csv")));
  ASSERT_EQ(pane.ExportRange(dir.PathOf("tidy.csv"), true), "");
  const std::string tidy = ReadFileBytes(dir.PathOf("tidy.csv"));
  EXPECT_TRUE(tidy == cli(range + " --format tidy", dir.PathOf("cli-tidy.csv")));
  EXPECT_EQ(std::count(tidy.begin(), tidy.end(), '\n'), 1 + 3 * 60) << "60 s of three files";

  // Without both cursors: the visible range, its last tick included.
  view.SetCursor(true, std::nullopt);
  view.SetView({k2005 + 100 * kSecond, k2005 + 200 * kSecond - 1});
  ASSERT_EQ(pane.ExportRange(dir.PathOf("visible.csv"), true), "");
  EXPECT_TRUE(ReadFileBytes(dir.PathOf("visible.csv")) ==
              cli("--from 2005-01-01T00:01:40Z --to 2005-01-01T00:03:20Z --format tidy",
                  dir.PathOf("cli-visible.csv")));
  // The cursors' statistics are those of korvane-cli stats over their range.
  view.SetCursor(false, k2005 + 60 * kSecond);
  view.SetCursor(true, k2005 + 120 * kSecond - 1);
  const std::string stats = dir.PathOf("stats.txt");
  ASSERT_EQ(std::system(("'" + std::string(KORVANE_CLI_PATH) + "' stats '" +
                         dir.PathOf("PLANT.001") + "' " + range + " > '" + stats + "'")
                            .c_str()),
            0);
  const QStringList measured = view.Measurement().split('\n');
  ASSERT_EQ(measured.size(), 4);
  const QString statsText = QString::fromStdString(ReadFileBytes(stats));
  const auto field = [&](const QString& key) {
    const QRegularExpression line("^" + key + ": (.*)$", QRegularExpression::MultilineOption);
    return line.match(statsText).captured(1);
  };
  EXPECT_TRUE(
      measured[2].contains(QStringLiteral("count %1   least %2   greatest %3   mean %4")
                               .arg(field("valid"), field("min"), field("max"), field("mean"))))
      << measured[2].toStdString() << "\n"
      << statsText.toStdString();

  // The export's checks: a file of the trend is never written.
  const std::string before = ReadFileBytes(dir.PathOf("PLANT.001"));
  EXPECT_FALSE(pane.ExportRange(dir.PathOf("PLANT.001"), true).isEmpty());
  EXPECT_EQ(ReadFileBytes(dir.PathOf("PLANT.001")), before);
}

// A history file of one 2-byte data file of 20,000 samples a second apart,
// enough for the export to see a Cancel.
std::string LongTrend(const TempDir& dir, const std::string& name) {
  MasterFields master;
  master.nFiles = 1;
  dir.Write(name + ".HST", HistoryFileBytes(master, {{}}));
  DataHeaderFields h;
  h.sEngUnits = "%";
  h.StartTime = 1104537600;
  h.DataLength = h.FilePointer = 20'000;
  std::vector<int16_t> values;
  for (int i = 0; i < 20'000; ++i) values.push_back(static_cast<int16_t>(i % 32000));
  dir.Write(name + ".000", DataHeaderBytes(h) + Samples2Bytes(values));
  return dir.PathOf(name + ".HST");
}

// Export Range cancelled: over an old file that file stays as it was; without
// one, the lines written before the cancel stay (the start of the whole
// export), and the message says which. With several trends the cancel ends
// the export: the later trends' CSVs are not written.
TEST(ChartSeries, ExportRangeCancelledKeepsAnOldFileOrTheLinesWritten) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  const std::string first = LongTrend(dir, "FIRST");
  const std::string second = LongTrend(dir, "SECOND");
  readertest::ScriptedProgress progress;
  ChartPane pane(progress, quiet);
  pane.resize(1000, 420);
  pane.ShowTrend(LoadTrendFile(first, quiet));
  for (const bool tidy : {false, true}) {
    SCOPED_TRACE(tidy ? "tidy" : "viewer format");
    const std::string whole = dir.PathOf(tidy ? "whole-tidy.csv" : "whole.csv");
    progress.cancelAtUpdate = -1;
    ASSERT_EQ(pane.ExportRange(whole, tidy), "");
    const std::string wholeBytes = ReadFileBytes(whole);
    for (const bool old : {true, false}) {
      SCOPED_TRACE(old ? "over an old file" : "no old file");
      const std::string out = dir.PathOf("range.csv");
      std::filesystem::remove(out);
      if (old) dir.Write("range.csv", "old lines\r\n");
      progress.updates = 0;
      progress.cancelAtUpdate = 3;
      const QString message = pane.ExportRange(out, tidy);
      const QString name = QString::fromStdString(out);
      if (old) {
        EXPECT_EQ(message, "Export cancelled: " + name + " was left as it was.");
        EXPECT_TRUE(ReadFileBytes(out) == "old lines\r\n") << "the old file kept";
      } else {
        EXPECT_EQ(message,
                  "Export cancelled: " + name + " holds only the lines written before the cancel.");
        const std::string partial = ReadFileBytes(out);
        EXPECT_GT(partial.size(), 0U);
        EXPECT_LT(partial.size(), wholeBytes.size());
        EXPECT_EQ(wholeBytes.compare(0, partial.size(), partial), 0) << "the export's start";
      }
      // Nothing is left beside it.
      int files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        files += entry.path().extension() == ".csv" ? 1 : 0;
      }
      EXPECT_EQ(files, tidy ? 3 : 2) << "range.csv and the whole exports";
    }
  }
  // Two trends: the cancel in the first ends it.
  ASSERT_EQ(pane.AddTrendFile(second), "");
  for (const bool tidy : {false, true}) {
    progress.updates = 0;
    progress.cancelAtUpdate = 3;
    const std::string out = dir.PathOf(tidy ? "two-tidy.csv" : "two.csv");
    EXPECT_TRUE(pane.ExportRange(out, tidy).startsWith("Export cancelled: "));
    const std::vector<std::string> targets = RangeExportTargets(out, {{first, {}}, {second, {}}});
    EXPECT_TRUE(std::filesystem::exists(targets[0]));
    EXPECT_FALSE(std::filesystem::exists(targets[1])) << targets[1];
  }
  progress.cancelAtUpdate = -1;
}

// Export Range leaves the hidden series out and writes the added trends too,
// a CSV for each trend named after the output and the trend; a trend whose
// series are all hidden is not written.
TEST(ChartSeries, ExportRangeWritesTheShownSeriesOfEveryTrend) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  const std::string plant = PlantTrend(dir);
  const std::string boiler = PlantTrend(dir, "BOILER");
  ProgressWindowBase progress;
  ChartPane pane(progress, quiet);
  pane.resize(1000, 420);
  pane.ShowTrend(LoadTrendFile(plant, quiet));
  ASSERT_EQ(pane.AddTrendFile(boiler), "");
  ChartView& view = pane.View();
  ASSERT_EQ(view.Scene().Series().size(), 6u);
  view.SetSeriesShown(1, false);  // PLANT.001
  view.SetCursor(false, k2005 + 60 * kSecond);
  view.SetCursor(true, k2005 + 120 * kSecond - 1);
  const std::string range = " --from 2005-01-01T00:01:00Z --to 2005-01-01T00:02:00Z";
  const auto cli = [&](const std::string& trend, const std::string& args) {
    const std::string out = dir.PathOf("cli.csv");
    const std::string command = "'" + std::string(KORVANE_CLI_PATH) + "' export '" + trend + "'" +
                                range + args + " -o '" + out + "' --force 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFileBytes(out);
  };
  const auto lines = [](const std::string& text, const std::string& end) {
    std::vector<std::string> split;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t next = text.find(end, at);
      split.push_back(text.substr(at, next - at));
      at = next == std::string::npos ? text.size() : next + end.size();
    }
    return split;
  };

  // Tidy: PLANT without its file 1, BOILER whole.
  ASSERT_EQ(pane.ExportRange(dir.PathOf("range.csv"), true), "");
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("range.csv")));
  std::string plantTidy;
  for (const std::string& line : lines(cli(plant, " --format tidy"), "\n")) {
    const QStringList fields = QString::fromStdString(line).split(',');
    if (fields.size() > 3 && fields[3] != "1") plantTidy += line + "\n";
  }
  EXPECT_TRUE(ReadFileBytes(dir.PathOf("range-PLANT.csv")) == plantTidy);
  EXPECT_TRUE(ReadFileBytes(dir.PathOf("range-BOILER.csv")) == cli(boiler, " --format tidy"));

  // Viewer: PLANT's lines of file 1 (the middle 60 of its 180 samples) left out.
  ASSERT_EQ(pane.ExportRange(dir.PathOf("viewer.csv"), false), "");
  std::vector<std::string> expected = lines(cli(plant, ""), "\r\n");
  const std::vector<std::string> written =
      lines(ReadFileBytes(dir.PathOf("viewer-PLANT.csv")), "\r\n");
  ASSERT_GT(expected.size(), 180u);
  expected.erase(expected.end() - 120, expected.end() - 60);
  EXPECT_EQ(written, expected);
  EXPECT_TRUE(ReadFileBytes(dir.PathOf("viewer-BOILER.csv")) == cli(boiler, ""));

  // BOILER all hidden: PLANT alone, at the output's own name.
  for (int series = 3; series < 6; ++series) view.SetSeriesShown(series, false);
  ASSERT_EQ(pane.ExportRange(dir.PathOf("alone.csv"), true), "");
  EXPECT_TRUE(ReadFileBytes(dir.PathOf("alone.csv")) == plantTidy);
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("alone-BOILER.csv")));
  // Every target is checked against every trend before anything is written.
  for (int series = 3; series < 6; ++series) view.SetSeriesShown(series, true);
  std::filesystem::remove(dir.PathOf("range-PLANT.csv"));
  std::filesystem::remove(dir.PathOf("range-BOILER.csv"));
  std::filesystem::create_directory(dir.PathOf("range-BOILER.csv"));
  EXPECT_FALSE(pane.ExportRange(dir.PathOf("range.csv"), true).isEmpty());
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("range-PLANT.csv")));
  for (int series = 0; series < 6; ++series) view.SetSeriesShown(series, false);
  EXPECT_EQ(pane.ExportRange(dir.PathOf("none.csv"), true),
            "No series is shown: nothing to export");
}
#endif

}  // namespace

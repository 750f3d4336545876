/*
 * Exports trend charts to image files and checks both the result and what is left on disk when an
 * export fails. Words go through ParseChartExportArgs, which gives a ChartExportRequest or throws,
 * and WriteChartImage then reads the data files and writes the image. The failure tests set hooks
 * in FileFaults, static state shared by the whole process, so they reset it before going on. The
 * last test starts the viewer itself through the shell and checks its exit codes and output.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChartExport.h"
#include "FileFaults.h"
#include "MessageRecorder.h"
#include "QtTestApp.h"
#include "TrendWriter.h"

namespace {

using namespace trendwriter;

constexpr int64_t kSecond = 10'000'000;
// The same instant as StartTime 1104537600 below: adding the 11,644,473,600 seconds from 1601 to
// 1970 gives 12,749,011,200, times kSecond.
constexpr int64_t k2005 = 127'490'112'000'000'000;  // 2005-01-01 00:00 GMT

// Three hours of a 2-byte trend sampled every second: a saw tooth.
std::string ChartTrend(const TempDir& dir) {
  DataHeaderFields h;
  h.Version = 5;
  h.StartTime = 1104537600;
  h.FilePointer = 3 * 3600;
  std::vector<int16_t> values;
  // Each tooth lasts 600 samples, ten minutes, and rises from 0 to 599 * 50 = 29,950, which still
  // fits 16 bits; three hours hold 18 teeth. FilePointer above is the number of samples written,
  // 10,800.
  for (int i = 0; i < 3 * 3600; ++i) values.push_back(static_cast<int16_t>(i % 600 * 50));
  return dir.Write("CHART.000", DataHeaderBytes(h) + Samples2Bytes(values));
}

TEST(ChartExport, WritesPngAndSvgAndRejectsBadArguments) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  const std::string path = ChartTrend(dir);
  ChartExportRequest request =
      ParseChartExportArgs({"--export-chart", path, "-o", dir.PathOf("c.png"), "--size", "800x300",
                            "--from", "2005-01-01T01:00:00Z", "--to", "2005-01-01T02:00:00.5Z"});
  EXPECT_EQ(request.size, QSize(800, 300));
  EXPECT_EQ(request.from, k2005 + 3600 * kSecond);
  EXPECT_EQ(request.to, k2005 + 7200 * kSecond + kSecond / 2);
  // The values after "=" mean the same.
  const ChartExportRequest joined =
      ParseChartExportArgs({"--export-chart=" + path, "-o", dir.PathOf("c.png"), "--size=800x300",
                            "--from=2005-01-01T01:00:00Z", "--to=2005-01-01T02:00:00.5Z"});
  EXPECT_EQ(joined.inputs, request.inputs);
  EXPECT_EQ(joined.size, request.size);
  EXPECT_EQ(joined.from, request.from);
  EXPECT_EQ(joined.to, request.to);
  ASSERT_TRUE(WriteChartImage(request, quiet));
  const QImage image(QString::fromStdString(dir.PathOf("c.png")));
  ASSERT_EQ(image.size(), QSize(800, 300));
  int curve = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) curve += image.pixelColor(x, y) == QColor(31, 78, 156);
  }
  EXPECT_GT(curve, 500) << "the curve is drawn";

  request.output = dir.PathOf("c.svg");
  ASSERT_TRUE(WriteChartImage(request, quiet));
  QFile svg(QString::fromStdString(request.output));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));

  // Each row has one fault: no output, a size too small, a time that cannot be read, an end before
  // the start, an unknown option, an image kind that cannot be written. The rows are only parsed,
  // so no x.png appears.
  const std::vector<std::vector<std::string>> bad = {
      {"--export-chart", path},
      {"--export-chart", path, "-o", "x.png", "--size", "10x10"},
      {"--export-chart", path, "-o", "x.png", "--from", "yesterday"},
      {"--export-chart", path, "-o", "x.png", "--from", "2005-01-02", "--to", "2005-01-01"},
      {"--export-chart", path, "-o", "x.png", "--colour", "red"},
      {"--export-chart", path, "-o", "x.jpg"},
  };
  for (const auto& words : bad) {
    EXPECT_THROW(ParseChartExportArgs(words), std::invalid_argument) << words.back();
  }
}

TEST(ChartExport, AnImageNameAsksForAKindTheWriterCanProduce) {
  const struct {
    const char* name;
    ChartImageKind kind;
  } cases[] = {
      {"c.png", ChartImageKind::Png},
      {"C.PNG", ChartImageKind::Png},
      {"dir.v2/c.svg", ChartImageKind::Svg},
      {"c.SvG", ChartImageKind::Svg},
      {"-", ChartImageKind::Png},
      {"chart", ChartImageKind::Png},
      {".chart", ChartImageKind::Png},
      {"c.", ChartImageKind::Png},
      {"c.jpg", ChartImageKind::None},
      {"c.png.bak", ChartImageKind::None},
      {"T.000", ChartImageKind::None},
  };
  // Only the ending after the last dot of the file name counts, in capitals or small letters. A
  // dot in a folder name, at the start or at the very end makes no ending, and a name without one
  // means PNG.
  for (const auto& c : cases) EXPECT_EQ(ChartImageKindOf(c.name), c.kind) << c.name;
  try {
    ParseChartExportArgs({"--export-chart", "T.HST", "-o", "c.jpg"});
    ADD_FAILURE() << "c.jpg taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "cannot write c.jpg: the chart is written as PNG (.png) or SVG (.svg)");
  }
}

// An image that cannot be written whole (here the disk fills at a chosen
// byte) leaves the image that stood at the name as it was and nothing else.
TEST(ChartExport, AFullDiskKeepsTheOldImageAndLeavesNothing) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  const std::string path = ChartTrend(dir);
  for (const char* name : {"c.png", "c.svg"}) {
    // 0 fails at the first byte, 100 after part of the image is out, so a half-written file would
    // show up.
    for (const int64_t after : {int64_t{0}, int64_t{100}}) {
      SCOPED_TRACE(std::string(name) + " full after " + std::to_string(after));
      const std::string out = dir.Write(name, "the old image");
      ChartExportRequest request = ParseChartExportArgs({"--export-chart", path, "-o", out});
      // Set only after the old image is written, or that write would meet the full disk too.
      FileFaults::failWriteAfterBytes = after;
      try {
        WriteChartImage(request, quiet);
        ADD_FAILURE() << "written on a full disk";
      } catch (const TrendError& e) {
        EXPECT_EQ(e.Message(), "Error #61 Disk full: " + out);
      }
      FileFaults::Reset();
      EXPECT_EQ(ReadFileBytes(out), "the old image");
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
      }
      // Directory order is not defined, so the names are sorted; capital C comes before small c,
      // which puts CHART.000 first. A leftover temporary file would make the list longer.
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"CHART.000", name}));
      std::filesystem::remove(out);
    }
  }
  // A trend file is refused before anything is drawn.
  try {
    WriteChartImage(ParseChartExportArgs({"--export-chart", path, "-o", dir.PathOf("x.png")}),
                    quiet);
    // The link's .png name passes the parser, so the refusal has to come from finding the data
    // file behind it. The export just before goes to a plain new name and is expected to succeed.
    std::filesystem::create_symlink(path, dir.PathOf("link.png"));
    WriteChartImage(ParseChartExportArgs({"--export-chart", path, "-o", dir.PathOf("link.png")}),
                    quiet);
    ADD_FAILURE() << "written through a link to the data file";
  } catch (const ChartOutputRefused& e) {
    EXPECT_EQ(std::string(e.what()), "Will not write over a trend file: " + dir.PathOf("link.png"));
  }
}

// A data file cut short by another program while its samples are summarised
// ends the export with the error naming it; the old image stays.
TEST(ChartExport, ADataFileCutShortWhileReadEndsTheExport) {
  EnsureQtApp();
  testsupport::MessageRecorder quiet;
  TempDir dir;
  static std::string victim;
  victim = ChartTrend(dir);
  const std::string out = dir.Write("c.png", "the old image");
  // The samples alone take 21,600 bytes, so the file reaches well past the cut. The first read
  // beyond 4096 finds the file shortened just before it; later ones cut it to the same length
  // again. The name is static so that the hook needs no capture.
  FileFaults::beforeRead = [](const std::string& path, int64_t offset) {
    if (path == victim && offset > 4096) std::filesystem::resize_file(path, 4096);
  };
  try {
    WriteChartImage(ParseChartExportArgs({"--export-chart", victim, "-o", out}), quiet);
    ADD_FAILURE() << "drawn from a file cut short";
  } catch (const TrendError& e) {
    EXPECT_EQ(e.Message(), "Error #57 Device I/O error: " + victim + " changed while it was read");
  }
  FileFaults::Reset();
  EXPECT_EQ(ReadFileBytes(out), "the old image");
}

#ifdef KORVANE_VIEWER_PATH
// The program itself, started with no display at all.
TEST(ChartExport, TheViewerExportsWithoutADisplay) {
  TempDir dir;
  const std::string path = ChartTrend(dir);
  const std::string out = dir.PathOf("chart.png");
  // env -u removes the display settings for this child process only, so the tests' own platform
  // choice cannot help the viewer.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                              std::string(KORVANE_VIEWER_PATH) + "' --export-chart '" + path +
                              "' -o '" + out + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(1600, 500));
  const std::string missing = "'" + std::string(KORVANE_VIEWER_PATH) + "' --export-chart '" +
                              dir.PathOf("NONE.000") + "' -o '" + out + "' 2>/dev/null";
  // std::system gives a wait status, from which WEXITSTATUS takes the exit code: 1 for a data file
  // that does not exist, 2 below for incomplete arguments.
  EXPECT_EQ(WEXITSTATUS(std::system(missing.c_str())), 1);
  const std::string usage = "'" + std::string(KORVANE_VIEWER_PATH) + "' --export-chart 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(usage.c_str())), 2);
  // "-o -": the PNG on standard output, and no file named "-".
  const std::string piped = dir.PathOf("piped");
  // Running in the test's folder makes a file wrongly named "-" land where the last check looks.
  // Error output is kept apart, as text mixed into the PNG bytes would spoil them.
  const std::string toStdout = "cd '" + dir.Path() +
                               "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                               std::string(KORVANE_VIEWER_PATH) + "' --export-chart '" + path +
                               "' -o - --size 300x100 >'" + piped + "' 2>/dev/null";
  EXPECT_EQ(std::system(toStdout.c_str()), 0);
  QImage fromPipe;
  const std::string bytes = ReadFileBytes(piped);
  EXPECT_TRUE(fromPipe.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                    static_cast<int>(bytes.size()), "PNG"));
  EXPECT_EQ(fromPipe.size(), QSize(300, 100));
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("-")));
}
#endif

}  // namespace

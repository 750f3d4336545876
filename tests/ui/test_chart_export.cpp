#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChartExport.h"
#include "MessageRecorder.h"
#include "QtTestApp.h"
#include "TrendWriter.h"

namespace {

using namespace trendwriter;

constexpr int64_t kSecond = 10'000'000;
constexpr int64_t k2005 = 127'490'112'000'000'000;  // 2005-01-01 00:00 GMT

// Three hours of a 2-byte trend sampled every second: a saw tooth.
std::string ChartTrend(const TempDir& dir) {
  DataHeaderFields h;
  h.Version = 5;
  h.StartTime = 1104537600;
  h.FilePointer = 3 * 3600;
  std::vector<int16_t> values;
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
  ASSERT_TRUE(WriteChartImage(request));
  const QImage image(QString::fromStdString(dir.PathOf("c.png")));
  ASSERT_EQ(image.size(), QSize(800, 300));
  int curve = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) curve += image.pixelColor(x, y) == QColor(31, 78, 156);
  }
  EXPECT_GT(curve, 500) << "the curve is drawn";

  request.output = dir.PathOf("c.svg");
  ASSERT_TRUE(WriteChartImage(request));
  QFile svg(QString::fromStdString(request.output));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));

  const std::vector<std::vector<std::string>> bad = {
      {"--export-chart", path},
      {"--export-chart", path, "-o", "x.png", "--size", "10x10"},
      {"--export-chart", path, "-o", "x.png", "--from", "yesterday"},
      {"--export-chart", path, "-o", "x.png", "--from", "2005-01-02", "--to", "2005-01-01"},
      {"--export-chart", path, "-o", "x.png", "--colour", "red"},
  };
  for (const auto& words : bad) {
    EXPECT_THROW(ParseChartExportArgs(words), std::invalid_argument) << words.back();
  }
}

#ifdef KORVANE_VIEWER_PATH
// The program itself, started with no display at all.
TEST(ChartExport, TheViewerExportsWithoutADisplay) {
  TempDir dir;
  const std::string path = ChartTrend(dir);
  const std::string out = dir.PathOf("chart.png");
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                              std::string(KORVANE_VIEWER_PATH) + "' --export-chart '" + path +
                              "' -o '" + out + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(1600, 500));
  const std::string missing = "'" + std::string(KORVANE_VIEWER_PATH) + "' --export-chart '" +
                              dir.PathOf("NONE.000") + "' -o '" + out + "' 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(missing.c_str())), 1);
  const std::string usage = "'" + std::string(KORVANE_VIEWER_PATH) + "' --export-chart 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(usage.c_str())), 2);
}
#endif

}  // namespace

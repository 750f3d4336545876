/*
 * Checks that the list leaves a gap between a sample's time and its value, first by arithmetic and
 * then in pixels. NextTabStop is tested alone against a table of positions. The fixture writes
 * data files of four record kinds, opens each in the viewer and collects its list lines. One test
 * lays those lines out and checks where the value starts; the other paints the line with the
 * longest time part and looks for ink in the gap. Both call Start before ListedLines, which works
 * through the window.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QListView>
#include <cmath>
#include <string>
#include <vector>

#include "QtSampleList.h"
#include "ReaderFixture.h"
#include "RecordKind.h"

namespace {

using namespace readertest;

TEST(NextTabStop, AtLeastOneBlankBeyondTheTextThenAtTheLastInterval) {
  const std::vector<qreal> two = {130, 150};
  const struct {
    std::vector<qreal> stops;
    qreal x;
    qreal expected;
  } cases[] = {
      {two, 0, 130},     {two, 126, 130},                    // exactly one blank left
      {two, 126.5, 150}, {two, 146, 150},  {two, 147, 170},  // past the last: every 20
      {two, 166, 170},   {two, 167, 190},  {two, 1000, 1010},
      {{100}, 50, 100},  {{100}, 97, 200},  // one stop: its own distance
      {{}, 0, 32},       {{}, 30, 64},      // none: every 8 blanks
  };
  // Blanks are 4 wide here. From 126 the text needs 126 + 4 = 130, so the stop at 130 still
  // serves; from 126.5 it needs 130.5 and goes on to 150. Past the last stop the distance between
  // the last two repeats: 1000 + 4 = 1004 leads to 150 + 43 * 20 = 1010.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(NextTabStop(c.stops, c.x, 4), c.expected)
        << c.x << " with " << c.stops.size() << " stops";
  }
}

// Lines of every record kind as the viewer lists them, at sample numbers of
// every width up to the longest a file can have.
class ListColumnsTest : public FrmReaderTest {
 protected:
  std::vector<std::string> ListedLines() {
    DataHeaderFields events12;
    events12.Version = 5;
    events12.HistoryType = kEventHistory;
    events12.EndEvNo = 3;
    events12.FilePointer = 3;
    DataHeaderFields events16 = events12;
    events16.Version = 6;
    DataHeaderFields periodic8;
    periodic8.Version = 6;
    periodic8.SamplePeriodRaw = 1000;
    periodic8.StartTime = 127'491'336'000'000'000;
    periodic8.FilePointer = 2;
    // Some values and times sit at their extremes to make the lines long: the largest signed
    // 32-bit second here, the largest 64-bit tick count below, and doubles with 15 digits and a
    // three-digit exponent.
    const std::string files12 =
        files.Write("E12.000", DataHeaderBytes(events12) + Events12Bytes({{1, 1104537600, 999},
                                                                          {-32001, 2147483647, 999},
                                                                          {32000, 1104537601, 0}}));
    const std::string files16 = files.Write(
        "E16.000", DataHeaderBytes(events16) +
                       Events16Bytes({{-1.23456789012345e300, 127'491'336'001'234'567},
                                      {DoubleFromBits(kGatedBits), 9'223'372'036'854'775'807},
                                      {7.25, 127'491'336'011'234'567}}));
    const std::string files8 = files.Write(
        "P8.000", DataHeaderBytes(periodic8) + Samples8Bytes({-1.23456789012345e-300, 12.5}));
    const std::string files2 = files.Write("P2.000", PeriodicFile(3, 0, 2));
    std::vector<std::string> lines;
    for (const std::string& path : {files12, files16, files8, files2}) {
      OpenThroughDialog(path);
      EXPECT_GT(List().Count(), 0) << path;
      for (int row = 0; row < List().Count(); ++row) {
        const std::string line = Line(row);
        lines.push_back(line);
        // The same line at sample numbers of every width up to eight digits.
        for (std::size_t digits = 1; digits <= 8; ++digits) {
          // Swaps all before the first dot, so a line "1. ..." comes back as "9. ..." up to
          // "99999999. ...".
          lines.push_back(std::string(digits, '9') + line.substr(line.find('.')));
        }
      }
    }
    return lines;
  }
};

TEST_F(ListColumnsTest, EveryValueStartsAtAStopAtLeastABlankAfterItsTime) {
  Start();
  const std::vector<std::string> lines = ListedLines();
  auto* view = Control<QListView>("lstData");
  const QFontMetricsF metrics(view->font());
  const qreal unit = DialogUnitPixels(metrics);
  const qreal blank = metrics.horizontalAdvance(QLatin1Char(' '));
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const QString text = QString::fromLatin1(line);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    ASSERT_GT(tab, 0);
    const TabbedLine laid = LayOutTabs(text, metrics, List().TabStopPixels());
    ASSERT_EQ(laid.starts.size(), 2u);
    const qreal timeEnd = metrics.horizontalAdvance(text.left(tab));
    EXPECT_GE(laid.starts[1], timeEnd + blank - 1e-9);
    // A stop: 130 or 150 dialog units, or 150 plus whole steps of 20.
    const qreal units = laid.starts[1] / unit;
    // The remainder is signed and taken to the nearest multiple, so a stop a hair under 170 gives
    // about 0 and not 20. The lower bound keeps out 110, which is also a multiple of 20 away from
    // 150.
    const bool atStop = std::abs(units - 130) < 1e-6 ||
                        (units > 149.999 && std::abs(std::remainder(units - 150, 20)) < 1e-6);
    EXPECT_TRUE(atStop) << units << " dialog units";
  }
}

// The painted list keeps the gap: no ink between the time text and the value.
TEST_F(ListColumnsTest, ThePaintedLongestLineLeavesItsGap) {
  Start();
  std::vector<std::string> lines = ListedLines();
  std::string longest;
  for (const std::string& line : lines) {
    // The tab's position is the length of the time part. A search in the empty start value gives
    // npos, which no position exceeds, so the first line is taken by the empty test.
    if (line.find('\t') > longest.find('\t') || longest.empty()) longest = line;
  }
  const QSize size(LayoutToPixelsX(*window, 16000), LayoutToPixelsY(*window, 8000));
  window->resize(size);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 5000));
  window->SplitterDropped(Control<QWidget>("rtfDescription"), 200);
  List().Clear();
  List().AddItem(longest);
  QCoreApplication::processEvents();
  auto* view = Control<QListView>("lstData");
  const QImage image = view->viewport()->grab().toImage();
  const QRect row = view->visualRect(view->model()->index(0, 0));
  const QFontMetricsF metrics(view->font());
  const QString text = QString::fromLatin1(longest);
  const TabbedLine laid = LayOutTabs(text, metrics, List().TabStopPixels());
  const qreal timeEnd = metrics.horizontalAdvance(text.left(text.indexOf(QLatin1Char('\t'))));
  // Where the text starts inside the row: the first ink of the row.
  const auto inkBetween = [&](int from, int to) {
    // Scans column by column from the left, clipped to the image, and gives the first column with
    // a pixel darker than mid-grey, or -1 for none. The end column itself is not looked at.
    for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x) {
      for (int y = row.top(); y <= row.bottom(); ++y) {
        if (qGray(image.pixel(x, y)) < 128) return x;
      }
    }
    return -1;
  };
  const int textLeft = inkBetween(row.left(), row.right());
  ASSERT_GE(textLeft, 0);
  const int valueLeft = textLeft + static_cast<int>(std::ceil(laid.starts[1]));
  ASSERT_LT(valueLeft + 4, image.width()) << "the value lies within the list";
  EXPECT_EQ(inkBetween(textLeft + static_cast<int>(std::ceil(timeEnd)) + 1, valueLeft - 1), -1)
      << longest;
  // An empty gap proves little unless the value is really there, so ink must also turn up around
  // its stop.
  EXPECT_GE(inkBetween(valueLeft - 1, valueLeft + 8), 0) << "the value is painted at its stop";
}

}  // namespace

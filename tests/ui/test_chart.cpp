#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListView>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <string>
#include <vector>

#include "ChartAxes.h"
#include "ChartPane.h"
#include "MessageRecorder.h"
#include "ProgressWindow.h"
#include "QtTestApp.h"
#include "ReaderFixture.h"
#include "TrendWriter.h"
#include "frmReader.h"

namespace {

using namespace trendwriter;

constexpr int64_t kSecond = 10'000'000;
constexpr int64_t kDay = 86'400 * kSecond;
constexpr int64_t k2005 = 127'490'112'000'000'000;  // 2005-01-01 00:00 GMT

TEST(ChartAxes, ZoomAndPanKeepTheAnchorAndStayInTheTrend) {
  const TimeView all{k2005, k2005 + 1000 * kSecond};
  const struct {
    TimeView view;
    int64_t anchor;
    double factor;
    TimeView want;
  } zooms[] = {
      // Around the middle, around an edge, out past everything, in below 5 ms.
      {all, k2005 + 500 * kSecond, 0.5, {k2005 + 250 * kSecond, k2005 + 750 * kSecond}},
      {all, k2005, 0.1, {k2005, k2005 + 100 * kSecond}},
      {{k2005 + 100 * kSecond, k2005 + 200 * kSecond}, k2005 + 150 * kSecond, 100, all},
      {{k2005, k2005 + 100'000}, k2005, 0.01, {k2005, k2005 + kMinViewTicks}},
  };
  for (const auto& z : zooms) EXPECT_EQ(ZoomView(z.view, z.anchor, z.factor, all), z.want);

  const TimeView part{k2005 + 100 * kSecond, k2005 + 200 * kSecond};
  EXPECT_EQ(PanView(part, 50 * kSecond, all),
            (TimeView{part.T0 + 50 * kSecond, part.T1 + 50 * kSecond}));
  EXPECT_EQ(PanView(part, 5000 * kSecond, all), (TimeView{all.T1 - 100 * kSecond, all.T1}));
  EXPECT_EQ(PanView(part, -5000 * kSecond, all), (TimeView{all.T0, all.T0 + 100 * kSecond}));

  // Pixel and tick agree both ways across the plot.
  for (double x : {0.0, 1.0, 799.5, 1599.0}) {
    EXPECT_NEAR(PixelOfTicks(all, TicksAtPixel(all, x, 1600), 1600), x, 1e-3);
  }
}

TEST(ChartAxes, TimeTicksFromCenturiesToMilliseconds) {
  const auto utc = [](int64_t) { return int64_t{0}; };
  const struct {
    int64_t span;
    int64_t step;
    std::vector<std::string> firstLabels;
  } cases[] = {
      {300 * 365 * kDay, 50 * 365 * kDay, {"2050", "2100"}},
      {12 * 365 * kDay, 365 * kDay, {"2005", "2006", "2007"}},
      {3 * 365 * kDay, 90 * kDay, {"2005-01", "2005-04", "2005-07"}},
      {200 * kDay, 30 * kDay, {"2005-01", "2005-02"}},
      {20 * kDay, 2 * kDay, {"2005-01-01", "2005-01-03"}},
      {36 * 3600 * kSecond, 3 * 3600 * kSecond, {"2005-01-01", "03:00", "06:00"}},
      {3600 * kSecond, 5 * 60 * kSecond, {"2005-01-01", "00:05"}},
      {100 * kSecond, 10 * kSecond, {"2005-01-01", "00:00:10"}},
      {2 * kSecond, 200 * 10'000, {"2005-01-01", "00:00:00.200"}},
      {20 * 10'000, 2 * 10'000, {"2005-01-01", "00:00:00.002"}},
  };
  for (const auto& c : cases) {
    const TimeView view{k2005, k2005 + c.span};
    EXPECT_EQ(TimeTickStep(view, 1600, 110), c.step) << c.span;
    const std::vector<TimeTick> ticks = TimeTicks(view, 1600, 110, utc);
    ASSERT_GE(ticks.size(), c.firstLabels.size());
    EXPECT_LE(ticks.size(), 1600U / 110 + 2) << "labels keep their spacing";
    for (std::size_t i = 0; i < c.firstLabels.size(); ++i) {
      EXPECT_EQ(ticks[i].Label, c.firstLabels[i]) << c.span;
    }
  }
  // Local ticks fall on the local clock's whole hours: one hour east of UTC.
  const auto east = [](int64_t) { return 3600 * kSecond; };
  const std::vector<TimeTick> local =
      TimeTicks({k2005 + kSecond, k2005 + 36 * 3600 * kSecond}, 1600, 110, east);
  EXPECT_EQ(local.front().Ticks, k2005 + 2 * 3600 * kSecond);
  EXPECT_EQ(local.front().Label, "03:00");

  EXPECT_EQ(ValueTicks(0, 100, 5), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(ValueTicks(-0.3, 0.25, 5), (std::vector<double>{-0.2, 0, 0.2}));
  const std::vector<double> tenths = ValueTicks(-0.3, 0.25, 6);
  ASSERT_EQ(tenths.size(), 6U);
  for (std::size_t i = 0; i < tenths.size(); ++i) EXPECT_NEAR(tenths[i], -0.3 + 0.1 * i, 1e-12);
}

// A 2-byte trend of 40,000 samples a second apart, value i % 1000 at sample i.
std::string ChartTrend(const TempDir& dir) {
  DataHeaderFields h;
  h.Version = 5;
  h.EngZero = 0;
  h.EngFull = 32000;
  h.StartTime = 1104537600;
  h.FilePointer = 39'000;
  std::vector<int16_t> values;
  for (int i = 0; i < 40'000; ++i) values.push_back(static_cast<int16_t>(i % 1000));
  return dir.Write("CHART.000", DataHeaderBytes(h) + Samples2Bytes(values));
}

class ChartWindowTest : public readertest::ViewerTest<ProgressWindowBase> {
 protected:
  frmReader& Start() {
    window = std::make_unique<frmReader>();
    window->resize(1200, 900);
    window->show();
    QCoreApplication::processEvents();
    return *window;
  }
  void Open(const std::string& path) {
    window->SetOpenDialog([path](const std::string&, const std::string&, int32_t) { return path; });
    QTest::mouseClick(window->findChild<QWidget*>("cmdOpen"), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  QCheckBox* ChartBox() const { return window->findChild<QCheckBox*>("chkChart"); }
  // The chart's pixel column of a tick count.
  int XOf(int64_t ticks) {
    ChartView& view = window->Chart().View();
    view.repaint();
    const QRect plot = view.Layout().plot;
    return plot.left() + static_cast<int>(PixelOfTicks(view.View(), ticks, plot.width()));
  }
};

TEST_F(ChartWindowTest, TheChartBoxStartsUncheckedAndIsRemembered) {
  Start();
  ASSERT_NE(ChartBox(), nullptr);
  EXPECT_FALSE(ChartBox()->isChecked());
  EXPECT_TRUE(window->Chart().isHidden());
  const QSize small = window->size();
  ChartBox()->setChecked(true);
  EXPECT_FALSE(window->Chart().isHidden());
  window->resize(200, 200);
  QCoreApplication::processEvents();
  EXPECT_GT(window->height(), small.height() / 3) << "the least height grows with the chart";
  window->Chart().SetLocalTime(true);
  window->close();
  Start();
  EXPECT_TRUE(ChartBox()->isChecked());
  EXPECT_TRUE(window->Chart().LocalTime());
}

TEST_F(ChartWindowTest, ChartAndListAreLinked) {
  const std::string path = ChartTrend(files);
  Start();
  ChartBox()->setChecked(true);
  Open(path);
  ChartPane& pane = window->Chart();
  ChartView& view = pane.View();
  ASSERT_NE(view.Trend(), nullptr);
  // The pane spans the window below both panes.
  const QRect chart = pane.geometry();
  EXPECT_GE(chart.top(), window->findChild<QListView*>("lstData")->geometry().bottom());
  EXPECT_GE(chart.top(), window->findChild<QPlainTextEdit*>("rtfDescription")->geometry().bottom());
  EXPECT_GT(chart.width(), window->width() * 9 / 10);

  // The first page is highlighted: samples 1 to 32,768.
  ASSERT_TRUE(view.Marks().page.has_value());
  EXPECT_EQ(view.Marks().page->first, k2005);
  EXPECT_EQ(view.Marks().page->second, k2005 + 32'767 * kSecond);

  // Zoomed in on samples 34,990 to 35,010, a click on sample 35,000 shows its
  // page with its line selected, and the chart marks it.
  view.SetView({k2005 + 34'989 * kSecond, k2005 + 35'009 * kSecond});
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(XOf(k2005 + 34'999 * kSecond), 50));
  EXPECT_EQ(window->PageStart, 32'769);
  auto* list = window->findChild<QListView*>("lstData");
  ASSERT_TRUE(list->currentIndex().isValid());
  EXPECT_TRUE(list->currentIndex().data().toString().startsWith("35000. "));
  ASSERT_TRUE(view.Marks().selected.has_value());
  EXPECT_EQ(view.Marks().selected->SampleNo, 35'000);
  EXPECT_EQ(view.Marks().page->first, k2005 + 32'768 * kSecond);

  // Selecting another line marks that sample; hovering over it reads its line.
  list->setCurrentIndex(list->model()->index(10, 0));
  EXPECT_EQ(view.Marks().selected->SampleNo, 32'779);
  view.SetView({k2005 + 32'770 * kSecond, k2005 + 32'790 * kSecond});
  QTest::mouseMove(&view, QPoint(XOf(k2005 + 32'778 * kSecond), 60));
  EXPECT_EQ(view.HoverText(), list->model()->index(10, 0).data().toString());
  EXPECT_EQ(pane.Readout(), QString(view.HoverText()).replace('\t', "   "));
  // In local time the readout adds the sample's local time to the list line.
  pane.SetLocalTime(true);
  QTest::mouseMove(&view, QPoint(XOf(k2005 + 32'779 * kSecond), 60));
  EXPECT_EQ(view.HoverText(), list->model()->index(11, 0).data().toString());
  EXPECT_TRUE(pane.Readout().startsWith(QString(view.HoverText()).replace('\t', "   ") + "   ("));
  pane.SetLocalTime(false);

  // Keys and the double-click: Home shows all, + zooms in, a right-drag zooms to its band.
  QTest::keyClick(&view, Qt::Key_Home);
  const TimeView all = view.View();
  QTest::keyClick(&view, Qt::Key_Plus);
  EXPECT_LT(view.View().T1 - view.View().T0, all.T1 - all.T0);
  QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(100, 50));
  EXPECT_EQ(view.View(), all);
  const int x0 = XOf(k2005 + 1000 * kSecond), x1 = XOf(k2005 + 2000 * kSecond);
  QTest::mousePress(&view, Qt::RightButton, {}, QPoint(x0, 60));
  QMouseEvent move(QEvent::MouseMove, QPointF(x1, 60), view.mapToGlobal(QPointF(x1, 60)),
                   Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &move);
  QTest::mouseRelease(&view, Qt::RightButton, {}, QPoint(x1, 60));
  EXPECT_NEAR(static_cast<double>(view.View().T0 - k2005) / kSecond, 1000, 30);
  EXPECT_NEAR(static_cast<double>(view.View().T1 - k2005) / kSecond, 2000, 30);
}

}  // namespace

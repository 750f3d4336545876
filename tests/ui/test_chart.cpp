#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <cfloat>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChartPainter.h"
#include "ChartPane.h"
#include "ChartTimeAxis.h"
#include "MessageRecorder.h"
#include "ProgressWindow.h"
#include "QtTestApp.h"
#include "ReaderFixture.h"
#include "TrendWriter.h"
#include "ValueRanges.h"
#include "frmReader.h"

namespace {

using namespace trendwriter;

constexpr int64_t kSecond = 10'000'000;
constexpr int64_t k2005 = 127'490'112'000'000'000;  // 2005-01-01 00:00 GMT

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
    window = std::make_unique<frmReader>(boxes, progress);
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
  // A click on the chart acts once no double-click can follow it.
  static void WaitOutDoubleClick() { QTest::qWait(QApplication::doubleClickInterval() + 50); }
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
  // The height the handle gives it comes back too.
  window->resize(1200, 900);
  QCoreApplication::processEvents();
  const int before = window->Chart().height();
  emit window->Chart().HeightDragged(-60);
  const int dragged = window->Chart().height();
  EXPECT_EQ(dragged, before + 60);
  window->close();
  Start();
  EXPECT_TRUE(ChartBox()->isChecked());
  EXPECT_TRUE(window->Chart().LocalTime());
  EXPECT_NEAR(window->Chart().height(), dragged, 1);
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
  WaitOutDoubleClick();
  EXPECT_EQ(window->Session().PageStart(), 32'769);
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
  EXPECT_EQ(view.HoverText(), "CHART.000\t" + list->model()->index(10, 0).data().toString());
  EXPECT_EQ(pane.Readout(), QString(view.HoverText()).replace('\t', "   "));
  // A readout wider than its row ends in an ellipsis, with the whole line as
  // its tooltip; given the room again it shows whole.
  auto* row = pane.findChild<QLabel*>("lblChartReadout");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(), pane.Readout());
  EXPECT_TRUE(row->toolTip().isEmpty());
  const int wide = pane.width();
  pane.resize(260, pane.height());
  EXPECT_TRUE(row->text().endsWith(QChar(0x2026))) << row->text().toStdString();
  EXPECT_LE(row->fontMetrics().horizontalAdvance(row->text()), row->width());
  EXPECT_EQ(row->toolTip(), pane.Readout());
  pane.resize(wide, pane.height());
  EXPECT_EQ(row->text(), pane.Readout());
  // In local time the readout adds the sample's local time to the list line.
  pane.SetLocalTime(true);
  QTest::mouseMove(&view, QPoint(XOf(k2005 + 32'779 * kSecond), 60));
  EXPECT_TRUE(view.HoverText().startsWith("CHART.000\t" +
                                          list->model()->index(11, 0).data().toString() + "\t("))
      << view.HoverText().toStdString();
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

// Add to Chart sits beside the Chart box, apart from every other control of
// the file area at the window's start size; it asks for a file first, then
// shows the chart with that file's series added.
TEST_F(ChartWindowTest, AddToChartBesideTheChartBox) {
  const std::string path = ChartTrend(files);
  const std::string other = files.Write("OTHER.000", readertest::PeriodicFile(50));
  Start();
  auto* add = window->findChild<QPushButton*>("cmdAddToChart");
  ASSERT_NE(add, nullptr);
  auto* fileArea = window->findChild<QWidget*>("fraFile");
  EXPECT_EQ(add->parentWidget(), fileArea);
  EXPECT_EQ(add->y(), ChartBox()->y());
  EXPECT_GT(add->x(), ChartBox()->geometry().right());
  EXPECT_TRUE(fileArea->rect().contains(add->geometry()));
  for (const char* name : {"cmdSave", "cmdSaveAs"}) window->findChild<QWidget*>(name)->show();
  for (QWidget* control : fileArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control != add && !control->isHidden()) {
      EXPECT_FALSE(add->geometry().intersects(control->geometry()))
          << control->objectName().toStdString();
    }
  }
  for (const char* name : {"cmdSave", "cmdSaveAs"}) window->findChild<QWidget*>(name)->hide();

  Open(path);
  std::string chosen;
  window->Chart().SetFileChooser([&](ChartPane::FileChoice) { return chosen; });
  QTest::mouseClick(add, Qt::LeftButton);  // cancelled: nothing changes
  EXPECT_FALSE(ChartBox()->isChecked());
  chosen = other;
  QTest::mouseClick(add, Qt::LeftButton);
  EXPECT_TRUE(ChartBox()->isChecked());
  const ChartScene& scene = window->Chart().View().Scene();
  ASSERT_EQ(scene.TrendCount(), 2);
  EXPECT_EQ(scene.Series()[0].Label(), "CHART.000");
  EXPECT_EQ(scene.Series()[1].Label(), "OTHER.000 Tank level [%]");
  EXPECT_TRUE(boxes.shown.empty());
  // A file that does not open is told, naming it; the chart stays as it was.
  chosen = files.PathOf("MISSING.000");
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_EQ(boxes.shown.size(), 1U);
  EXPECT_NE(boxes.shown[0].text.find(chosen), std::string::npos) << boxes.shown[0].text;
  EXPECT_EQ(scene.TrendCount(), 2);
}

// A history file of one 8-byte data file for each units text, values 0 to 9.
std::string UnitsTrend(const TempDir& dir, const std::vector<std::string>& units) {
  MasterFields master;
  master.nFiles = static_cast<int16_t>(units.size());
  dir.Write("UNITS.HST", HistoryFileBytes(master, std::vector<FileHeaderFields>(units.size())));
  for (std::size_t i = 0; i < units.size(); ++i) {
    DataHeaderFields h;
    h.Version = 6;
    h.RawFull = h.EngFull = 0;
    h.sEngUnits = units[i];
    h.StartTime = k2005;
    h.DataLength = h.FilePointer = 10;
    std::vector<double> values;
    for (int v = 0; v < 10; ++v) values.push_back(v);
    dir.Write("UNITS.00" + std::to_string(i), DataHeaderBytes(h) + Samples8Bytes(values));
  }
  return dir.PathOf("UNITS.HST");
}

// At the window's least size, with two to four value axes, every axis gets
// four labels or more, apart and inside its lane, for any range.
TEST_F(ChartWindowTest, AtTheLeastSizeEveryValueAxisGetsFourLabels) {
  const std::string path = UnitsTrend(files, {"%", "degC", "kPa", "m3/h"});
  Start();
  ChartBox()->setChecked(true);
  Open(path);
  window->resize(100, 60);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window->frameGeometry().size() == window->LeastOuterSize(); }, 5000));
  ChartView& view = window->Chart().View();
  const QFontMetrics metrics(view.font());

  for (const int axes : {2, 3, 4}) {
    for (int s = 0; s < 4; ++s) view.SetSeriesShown(s, s < axes);
    for (const testsupport::ValueRange& r : testsupport::kValueRanges) {
      SCOPED_TRACE(std::to_string(axes) + " axes, " + std::to_string(r.lo) + " .. " +
                   std::to_string(r.hi) + (r.log ? " log" : ""));
      const ValueScale scale = AutoScale(r.lo, r.hi, r.log);
      for (const char* units : {"%", "degC", "kPa", "m3/h"})
        view.SetAxis(QString::fromLatin1(units), {false, scale.Lo, scale.Hi, scale.Log});
      view.repaint();
      ASSERT_EQ(view.Layout().lanes.size(), static_cast<std::size_t>(axes));
      for (const ChartLane& lane : view.Layout().lanes) {
        SCOPED_TRACE(lane.units.toStdString());
        EXPECT_TRUE(view.rect().contains(lane.rect));
        ASSERT_GE(lane.labels.size(), 4U);
        for (std::size_t i = 0; i < lane.labels.size(); ++i) {
          EXPECT_GE(lane.labels[i].At, 0);
          EXPECT_LE(lane.labels[i].At + metrics.ascent(), lane.rect.height());
          if (i > 0) {
            EXPECT_GE(lane.labels[i].At - lane.labels[i - 1].At, metrics.ascent()) << "apart";
            EXPECT_NE(lane.labels[i].Text, lane.labels[i - 1].Text);
          }
        }
      }
    }
  }
}

// Keep Summaries Between Runs, in the chart's menu: on at first, remembered,
// and off, a charted file leaves nothing in the cache folder.
TEST_F(ChartWindowTest, TheSummaryCacheIsASettingOfTheChart) {
  TempDir cacheHome;
  const QByteArray before = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome.Path()));
  const auto entries = [&] {
    std::error_code error;
    int n = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(cacheHome.PathOf("korvane"), error)) {
      n += entry.is_regular_file() ? 1 : 0;
    }
    return n;
  };
  const auto keepAction = [&]() -> std::unique_ptr<QMenu> {
    ChartView& view = window->Chart().View();
    view.repaint();
    return std::unique_ptr<QMenu>(view.ContextMenu(view.Layout().plot.center()));
  };
  const auto keep = [](QMenu& menu) -> QAction* {
    for (QAction* action : menu.actions()) {
      if (action->text().remove('&') == "Keep Summaries Between Runs") return action;
    }
    return nullptr;
  };
  Start();
  ChartBox()->setChecked(true);
  Open(files.Write("A.000", readertest::PeriodicFile(50)));
  EXPECT_EQ(entries(), 1) << "kept by default";
  std::unique_ptr<QMenu> menu = keepAction();
  ASSERT_NE(keep(*menu), nullptr);
  EXPECT_TRUE(keep(*menu)->isCheckable());
  EXPECT_TRUE(keep(*menu)->isChecked());
  keep(*menu)->setChecked(false);
  Open(files.Write("B.000", readertest::PeriodicFile(60)));
  EXPECT_EQ(entries(), 1) << "none written when off";
  menu.reset();  // a child of the window's chart
  window->close();

  Start();
  EXPECT_FALSE(window->Chart().KeepSummaries()) << "remembered";
  Open(files.Write("C.000", readertest::PeriodicFile(70)));
  EXPECT_EQ(entries(), 1);
  menu = keepAction();
  EXPECT_FALSE(keep(*menu)->isChecked());
  keep(*menu)->setChecked(true);
  Open(files.Write("D.000", readertest::PeriodicFile(80)));
  EXPECT_EQ(entries(), 2);
  menu.reset();
  window->close();
  Start();
  EXPECT_TRUE(window->Chart().KeepSummaries());
  if (before.isNull()) {
    qunsetenv("XDG_CACHE_HOME");
  } else {
    qputenv("XDG_CACHE_HOME", before);
  }
}

// The chart keeps up with the list at the zoom it has: the selected line, the
// sample Go to time finds and a page shown come into its view when outside.
TEST_F(ChartWindowTest, TheChartFollowsTheListAtItsZoom) {
  const std::string path = ChartTrend(files);
  Start();
  ChartBox()->setChecked(true);
  Open(path);
  ChartView& view = window->Chart().View();
  auto* list = window->findChild<QListView*>("lstData");
  const int64_t width = 20 * kSecond;
  const auto inView = [&](int64_t sampleNo) {
    const int64_t t = k2005 + (sampleNo - 1) * kSecond;
    return view.View().T0 <= t && t <= view.View().T1;
  };
  view.SetView({k2005 + 100 * kSecond, k2005 + 100 * kSecond + width});

  list->setCurrentIndex(list->model()->index(110, 0));  // sample 111, in view: no move
  EXPECT_EQ(view.View().T0, k2005 + 100 * kSecond);
  list->setCurrentIndex(list->model()->index(5000, 0));
  EXPECT_TRUE(inView(5001));
  EXPECT_EQ(view.View().T1 - view.View().T0, width) << "the zoom kept";

  window->SetTimePrompt(
      [](const QString&) { return std::optional<QString>("2005-01-01T10:00:00Z"); });
  window->GoToTime();
  ASSERT_EQ(window->Session().PageStart(), 32769);
  EXPECT_TRUE(inView(36001));
  EXPECT_EQ(view.View().T1 - view.View().T0, width);

  QTest::mouseClick(window->findChild<QWidget*>("lblFirst"), Qt::LeftButton);
  ASSERT_EQ(window->Session().PageStart(), 1);
  EXPECT_TRUE(inView(1)) << "the page's first sample";
  EXPECT_EQ(view.View().T1 - view.View().T0, width);
}

// A double-click shows the whole chart and is no click: the list stays on its page.
TEST_F(ChartWindowTest, ADoubleClickIsNoClick) {
  const std::string path = ChartTrend(files);
  Start();
  ChartBox()->setChecked(true);
  Open(path);
  ChartView& view = window->Chart().View();
  const TimeView all = view.View();
  view.SetView({k2005 + 34'989 * kSecond, k2005 + 35'009 * kSecond});
  const QPointF at(XOf(k2005 + 34'999 * kSecond), 50);
  // As the window system sends it: press, release, double-click, release.
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
  }
  WaitOutDoubleClick();
  EXPECT_EQ(view.View(), all);
  EXPECT_EQ(window->Session().PageStart(), 1);
}

}  // namespace

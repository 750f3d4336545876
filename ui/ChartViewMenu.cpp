// The chart's right-click menu.

#include <QMenu>

#include "ChartAxisDialog.h"
#include "ChartView.h"

// Builds a new menu for one right click at the given point. Check marks and enabled states are
// taken from the chart as it is now and are not updated later, so each click needs its own menu.
// The axis entries appear only when the point lies in a lane. The view is the menu's parent;
// showing the menu is left to the caller.
QMenu* ChartView::ContextMenu(const QPoint& at) {
  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("&Reset Zoom"), this, &ChartView::ShowAll);
  menu->addAction(QStringLiteral("&Back\tAlt+Left"), this, &ChartView::Back)
      ->setEnabled(!back_.empty());
  menu->addAction(QStringLiteral("&Forward\tAlt+Right"), this, &ChartView::Forward)
      ->setEnabled(!forward_.empty());
  menu->addSeparator();
  if (const ChartLane* lane = layout_.LaneAt(at)) {
    // Copies, not the lane pointer, go into the handlers: they run after this function has
    // returned, when the layout may no longer hold this lane.
    const QString units = lane->units;
    const ValueScale shown = lane->scale;
    const QString name = units.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(units);
    menu->addAction(QStringLiteral("&Value Axis%1...").arg(name), this, [this, units, shown] {
      // The setting is read again when the entry is chosen, and applied only if the dialog reports
      // acceptance.
      AxisSetting setting = scene_.AxisOf(units);
      if (EditAxisSetting(this, units, shown, setting)) SetAxis(units, setting);
    });
    QAction* log = menu->addAction(QStringLiteral("&Logarithmic Scale%1").arg(name));
    log->setCheckable(true);
    // Set before the toggled signal is connected, so that showing the present state does not
    // itself call SetAxis.
    log->setChecked(scene_.AxisOf(units).Log);
    connect(log, &QAction::toggled, this, [this, units](bool on) {
      AxisSetting setting = scene_.AxisOf(units);
      setting.Log = on;
      // A range typed in that a log scale cannot show gives way to the automatic one.
      ValueScale scale;
      if (!setting.Automatic && !MakeScale(setting.Lo, setting.Hi, on, scale))
        setting.Automatic = true;
      SetAxis(units, setting);
    });
    menu->addAction(QStringLiteral("&Automatic Value Axis%1").arg(name), this,
                    [this, units] {
                      AxisSetting setting = scene_.AxisOf(units);
                      setting.Automatic = true;
                      SetAxis(units, setting);
                    })
        ->setEnabled(!scene_.AxisOf(units).Automatic);
  }
  menu->addAction(QStringLiteral("&Clear Cursors\tEsc"), this,
                  [this] {
                    SetCursor(false, std::nullopt);
                    SetCursor(true, std::nullopt);
                  })
      ->setEnabled(marks_.cursorA || marks_.cursorB);
  menu->addSeparator();
  menu->addAction(QStringLiteral("A&dd to Chart..."), this, &ChartView::AddTrendRequested);
  // With a main trend, number 0 gets no Remove entry: of three trends only 1 and 2 are offered. A
  // trend without a series is named by its number, such as "trend 2".
  for (int32_t n = main_ ? 1 : 0; n < scene_.TrendCount(); ++n) {
    const ChartSeries* first = nullptr;
    for (const ChartSeries& s : scene_.Series()) {
      if (s.TrendNo == n) {
        first = &s;
        break;
      }
    }
    const QString name = first ? first->Name : QStringLiteral("trend %1").arg(n);
    menu->addAction(QStringLiteral("Remove %1 from Chart").arg(name), this,
                    [this, n] { RemoveTrend(n); });
  }
  menu->addSeparator();
  menu->addAction(QStringLiteral("&Save Chart As..."), this, &ChartView::SaveChartRequested)
      ->setEnabled(!scene_.Series().empty());
  // The entry is left out altogether when nothing is connected to the signal.
  if (receivers(SIGNAL(ExportRangeRequested())) > 0) {
    menu->addAction(QStringLiteral("&Export Range..."), this, &ChartView::ExportRangeRequested)
        ->setEnabled(!scene_.Series().empty());
  }
  if (menuOptions_) {
    menu->addSeparator();
    menuOptions_(*menu);
  }
  return menu;
}

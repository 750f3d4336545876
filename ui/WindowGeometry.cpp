/*
 * Stores a window's placement in the settings and fits a rectangle onto the screens present. Load
 * gives a placement only when the position and size are usable, and does not look at the screens.
 * ClampToScreens does that separately, on a list of areas such as AvailableScreenAreas returns, so
 * it works on plain rectangles without asking the system.
 */
#include "WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <climits>

namespace {

// Every value is kept as decimal text, as the other settings are.
constexpr const char* kLeft = "WindowLeft";
constexpr const char* kTop = "WindowTop";
constexpr const char* kWidth = "WindowWidth";
constexpr const char* kHeight = "WindowHeight";
constexpr const char* kMaximized = "WindowMaximized";
constexpr const char* kSplitRatio = "SplitRatio";
constexpr const char* kShowData = "ShowData";

// A missing key reads as empty text, which toInt rejects, so absent and malformed values both give
// nullopt while a stored 0 stays a value.
std::optional<int> IntSetting(QSettings& settings, const char* key) {
  bool ok = false;
  const int value = settings.value(QString::fromLatin1(key)).toString().trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// Zero for a point inside the rectangle. QRect's right() is left + width - 1, so for a screen at 0
// that is 1920 wide, x = 2000 lies 81 away.
int64_t DistanceSquared(const QRect& a, const QPoint& p) {
  const int64_t dx = p.x() < a.left() ? a.left() - p.x() : std::max(0, p.x() - a.right());
  const int64_t dy = p.y() < a.top() ? a.top() - p.y() : std::max(0, p.y() - a.bottom());
  return dx * dx + dy * dy;
}

}  // namespace

std::optional<WindowPlacement> WindowPlacement::Load(QSettings& settings) {
  const auto left = IntSetting(settings, kLeft);
  const auto top = IntSetting(settings, kTop);
  const auto width = IntSetting(settings, kWidth);
  const auto height = IntSetting(settings, kHeight);
  // All four values are needed together. Left and top may be negative, as on a screen to the left
  // of the primary one.
  if (!left || !top || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  WindowPlacement placement;
  placement.geometry = QRect(*left, *top, *width, *height);
  placement.maximized = IntSetting(settings, kMaximized).value_or(0) == 1;
  bool ok = false;
  const float ratio = settings.value(QString::fromLatin1(kSplitRatio)).toString().toFloat(&ok);
  // A ratio outside the window (or not a number) is not kept.
  if (ok && ratio > 0 && ratio < 1) placement.splitRatio = ratio;
  // Missing or unreadable text counts as shown and only a stored 0 hides the data, whereas the
  // maximized state above needs exactly 1.
  placement.showData = IntSetting(settings, kShowData).value_or(1) != 0;
  return placement;
}

void WindowPlacement::Save(QSettings& settings) const {
  settings.setValue(QString::fromLatin1(kLeft), QString::number(geometry.x()));
  settings.setValue(QString::fromLatin1(kTop), QString::number(geometry.y()));
  settings.setValue(QString::fromLatin1(kWidth), QString::number(geometry.width()));
  settings.setValue(QString::fromLatin1(kHeight), QString::number(geometry.height()));
  settings.setValue(QString::fromLatin1(kMaximized), QString::number(maximized ? 1 : 0));
  // Seven significant digits write a float of 0.35 as "0.35", without its binary rounding tail.
  settings.setValue(QString::fromLatin1(kSplitRatio), QString::number(splitRatio, 'g', 7));
  settings.setValue(QString::fromLatin1(kShowData), QString::number(showData ? 1 : 0));
}

QRect ClampToScreens(const QRect& geometry, const QList<QRect>& screens, const QSize& minimum) {
  if (screens.isEmpty()) return geometry;
  // The screen the window overlaps most; without any overlap the one nearest
  // to the window's centre.
  const QRect* best = nullptr;
  // Starting at 0 with a strict comparison leaves best null when nothing overlaps, and gives a tie
  // to the earlier screen.
  int64_t bestArea = 0;
  for (const QRect& screen : screens) {
    const QRect overlap = screen.intersected(geometry);
    const int64_t area = overlap.isEmpty() ? 0 : int64_t{overlap.width()} * overlap.height();
    if (area > bestArea) {
      best = &screen;
      bestArea = area;
    }
  }
  if (best == nullptr) {
    // Any real distance is below this start value, so the first screen is always taken and best is
    // set before it is dereferenced.
    int64_t bestDistance = LLONG_MAX;
    for (const QRect& screen : screens) {
      const int64_t distance = DistanceSquared(screen, geometry.center());
      if (distance < bestDistance) {
        best = &screen;
        bestDistance = distance;
      }
    }
  }
  const QRect& area = *best;
  // The minimum gives way to a smaller screen, since std::clamp needs its lower bound not above
  // the upper: a minimum of 800 on a 640 wide area gives 640.
  const int width =
      std::clamp(geometry.width(), std::min(minimum.width(), area.width()), area.width());
  const int height =
      std::clamp(geometry.height(), std::min(minimum.height(), area.height()), area.height());
  // The size is settled first because the furthest left edge depends on it: 800 wide on an area
  // from 0 to 1920, x = 1500 moves to 1120.
  const int left = std::clamp(geometry.x(), area.left(), area.left() + area.width() - width);
  const int top = std::clamp(geometry.y(), area.top(), area.top() + area.height() - height);
  return QRect(left, top, width, height);
}

QList<QRect> AvailableScreenAreas() {
  QList<QRect> areas;
  // The available geometry leaves out space the system reserves, such as a taskbar.
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back(screen->availableGeometry());
  return areas;
}

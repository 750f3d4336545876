#pragma once

#include <QList>
#include <QRect>
#include <optional>

class QSettings;
class QWidget;

// The main window's place and panes as remembered between runs, in the
// settings' current section beside "LastFile": the window's frame position
// and inner size, whether it was maximized, the splitter's ratio and Show Data.
struct WindowPlacement {
  QRect geometry;  // frame top-left, inner size
  bool maximized = false;
  float splitRatio = 0;  // 0: never stored (the window's default)
  bool showData = true;

  // What the settings hold; nothing when no usable geometry was stored.
  static std::optional<WindowPlacement> Load(QSettings& settings);
  void Save(QSettings& settings) const;
};

// The geometry moved, and shrunk where it must be, to lie within the screen it
// overlaps most (or the nearest one, when it overlaps none), so that a window
// stored on a screen since removed comes back where it can be seen.
// `minimum` is the smallest size the window keeps.
QRect ClampToScreens(const QRect& geometry, const QList<QRect>& screens, const QSize& minimum);

// The available areas of the screens present.
QList<QRect> AvailableScreenAreas();

#pragma once

// The windows' layouts are given in layout units of 1/1440 inch. They become
// pixels at the screen's logical DPI: units * dpi / 1440, rounded half to even.

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

inline constexpr double kLayoutUnitsPerInch = 1440.0;

inline int LayoutToPixels(double units, double dpi) {
  return static_cast<int>(std::nearbyint(units * dpi / kLayoutUnitsPerInch));
}

inline double PixelsToLayout(double pixels, double dpi) {
  return pixels * kLayoutUnitsPerInch / dpi;
}

// Horizontal and vertical conversions at the logical DPI of the screen the
// widget is on.
inline int LayoutToPixelsX(const QWidget& widget, double units) {
  return LayoutToPixels(units, widget.logicalDpiX());
}
inline int LayoutToPixelsY(const QWidget& widget, double units) {
  return LayoutToPixels(units, widget.logicalDpiY());
}
inline double PixelsToLayoutX(const QWidget& widget, double pixels) {
  return PixelsToLayout(pixels, widget.logicalDpiX());
}
inline double PixelsToLayoutY(const QWidget& widget, double pixels) {
  return PixelsToLayout(pixels, widget.logicalDpiY());
}

// A rectangle in layout units, relative to the parent control.
struct UnitRect {
  float left = 0, top = 0, width = 0, height = 0;
};

// Places a child widget at a rectangle given in layout units. Both edges are
// converted, so that neighbouring controls meet where their layout units meet,
// whatever the rounding; a negative width or height counts as 0.
inline void PlaceInLayoutUnits(QWidget& widget, const UnitRect& r) {
  const double dpiX = widget.logicalDpiX();
  const double dpiY = widget.logicalDpiY();
  const int left = LayoutToPixels(r.left, dpiX);
  const int top = LayoutToPixels(r.top, dpiY);
  const int right = LayoutToPixels(r.left + std::max(0.0f, r.width), dpiX);
  const int bottom = LayoutToPixels(r.top + std::max(0.0f, r.height), dpiY);
  widget.setGeometry(left, top, right - left, bottom - top);
}

// Moves a top-level window so that its frame is centred on the screen it is on.
inline void CentreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

#pragma once

// The windows' layouts are given in layout units of 1/1440 inch. They become
// pixels at the screen's logical DPI: units * dpi / 1440, rounded half to even.

#include <QRect>
#include <QWidget>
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

// A rectangle given in layout units, in pixels for the widget's screen.
inline QRect LayoutRect(const QWidget& widget, double left, double top, double width,
                        double height) {
  return QRect(LayoutToPixelsX(widget, left), LayoutToPixelsY(widget, top),
               LayoutToPixelsX(widget, width), LayoutToPixelsY(widget, height));
}

// Places a child widget at a position and size given in layout units.
inline void PlaceInLayoutUnits(QWidget& widget, double left, double top, double width,
                               double height) {
  widget.setGeometry(LayoutRect(widget, left, top, width, height));
}

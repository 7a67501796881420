// Shared by the control tests: pixel helpers. The test program's application object comes
// from tests/support (qt_application.cpp).
#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include "tests/support/test_support.h"

// A font drawn without antialiasing, so text pixels carry exactly the pen colour.
inline QFont SharpFont() {
  QFont font = QApplication::font();
  font.setPixelSize(12);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

inline QImage Grabbed(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline int CountInRow(const QImage& image, int y, QColor colour) {
  int count = 0;
  for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

// Whether `colour` occurs inside `area` of the image.
inline bool Contains(const QImage& image, const QRect& area, QColor colour) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

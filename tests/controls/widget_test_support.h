// Shared by the control tests: pixel and text helpers. The test program's application object
// lives from before the first test to after the last (widget_test_support.cpp).
#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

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

// Reads the seven-segment display back from its picture, as a person would: each place from the
// left, "_" for a cell with every segment unlit, a digit, "-" for a lone middle bar, "+" for a
// plus sign, " " where nothing is drawn, and "." after a cell whose decimal point is lit. Also
// the colour of the lamps and of the LEDs, and which segment of a range bar is lit.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <array>

#include "SarnixApp/displays/lcd_value_grafik.h"

namespace display_reading {

enum class Light { Dark, Dim, Lit };

// A point inside each polygon of a digit cell, in digit heights: segments 0 … 6 (bottom, lower
// right, upper right, top, upper left, lower left, middle), then the sign's lower and upper bars.
constexpr std::array<QPointF, 9> kInside = {{{0.25, 0.96},
                                             {0.47, 0.75},
                                             {0.49, 0.25},
                                             {0.29, 0.04},
                                             {0.073, 0.25},
                                             {0.052, 0.72},
                                             {0.27, 0.5},
                                             {0.267, 0.62},
                                             {0.275, 0.38}}};
constexpr QPointF kPointInside{0.56, 0.96};
constexpr int kPlaces = 12;

// The picture of `display` at `size` logical pixels and the pixel ratio.
inline QImage Rendered(const CLCDValueGrafik& display, const QSize& size, qreal pixelRatio = 1) {
  QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelRatio);
  QPainter painter(&image);
  display.Render(painter, size);
  return image;
}

// The pixel at a design point of the display picture (logical size = image size / pixel ratio).
inline QPoint PixelOf(const QImage& image, QPointF design) {
  const QSizeF logical = QSizeF(image.size()) / image.devicePixelRatio();
  const QPointF at = CLCDValueGrafik::DesignToTarget(logical).map(design) * image.devicePixelRatio();
  return at.toPoint();
}

// Lit amber, dim amber or black, by the brightest red of the 3 × 3 pixels around the point.
inline Light LightAt(const QImage& image, QPointF design) {
  const QPoint centre = PixelOf(image, design);
  int red = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) red = std::max(red, image.pixelColor(centre + QPoint(dx, dy)).red());
  return red >= 200 ? Light::Lit : red >= 40 ? Light::Dim : Light::Dark;
}

inline QChar PlaceReading(const QImage& image, int place, bool& pointLit) {
  const QPointF origin = CLCDValueGrafik::CellOrigin(place);
  const auto light = [&](QPointF unit) { return LightAt(image, origin + unit * CLCDValueGrafik::kDigitHeight); };
  pointLit = light(kPointInside) == Light::Lit;
  int mask = 0;
  bool outlined = false;
  for (int segment = 0; segment < 7; ++segment) {
    const Light l = light(kInside[segment]);
    if (l == Light::Lit) mask |= 1 << segment;
    if (l != Light::Dark && segment != 6) outlined = true;
  }
  if (!outlined) {  // a sign place draws only what is lit
    if (light(kInside[7]) == Light::Lit && light(kInside[8]) == Light::Lit) return QLatin1Char('+');
    return mask == 1 << 6 ? QLatin1Char('-') : QLatin1Char(' ');
  }
  static constexpr std::array<int, 10> kDigits = {0x3F, 0x06, 0x6D, 0x4F, 0x56, 0x5B, 0x7B, 0x0E, 0x7F, 0x5F};
  if (mask == 0) return QLatin1Char('_');
  if (mask == 1 << 6) return QLatin1Char('-');
  const auto digit = std::ranges::find(kDigits, mask);
  return digit == kDigits.end() ? QLatin1Char('?') : QChar(QLatin1Char('0' + (digit - kDigits.begin())));
}

// The whole reading, leftmost place first.
inline QString Reading(const QImage& image) {
  QString text;
  for (int place = kPlaces - 1; place >= 0; --place) {
    bool pointLit = false;
    text += PlaceReading(image, place, pointLit);
    if (pointLit) text += QLatin1Char('.');
  }
  return text;
}

// The colour of a lamp, sampled in its left end, clear of the letter.
inline QColor LampColour(const QImage& image, CLCDValueGrafik::Lamp lamp) {
  return image.pixelColor(PixelOf(image, CLCDValueGrafik::LampOrigin(lamp) + QPointF(3, 5)));
}

// A widget's picture as the screen shows it.
inline QImage Grabbed(QWidget& widget) { return widget.grab().toImage(); }

// What an LED shows, by the colour at its centre: "red", "yellow", "green" or "grey".
inline QString LedColour(QWidget& led) {
  const QImage image = Grabbed(led);
  const QColor colour = image.pixelColor(image.width() * 8 / 14, image.height() * 9 / 14);
  if (colour.saturation() < 40) return QStringLiteral("grey");
  const int hue = colour.hue();
  if (hue < 20 || hue > 340) return QStringLiteral("red");
  if (hue < 70) return QStringLiteral("yellow");
  if (hue < 160) return QStringLiteral("green");
  return QStringLiteral("other");
}

}  // namespace display_reading

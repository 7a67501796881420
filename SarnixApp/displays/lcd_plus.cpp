/*
 * Draws one leaning seven-segment digit, the plus/minus sign and a decimal point with QPainter.
 * The constructor scales the unit outlines once to the digit height and records the box that
 * covers them all. PaintCell and PaintSign then only translate the scaled polygons to a cell
 * origin and fill them. SegmentMask maps a cell code to the set of lit segments.
 */
#include "SarnixApp/displays/lcd_plus.h"

#include <initializer_list>

namespace {

struct UnitPoint {
  double x;
  double y;
};

// Unit coordinates: x to the right, y downwards, 1 = digit height. The digits lean to the right.
const std::array<std::initializer_list<UnitPoint>, 9> kUnitPolygons = {{
    {{0.02121, 1}, {0.47879, 1}, {0.40228, 0.92}, {0.10471, 0.92}},                                        // bottom
    {{0.50093, 0.97879}, {0.51917, 0.56121}, {0.48092, 0.52121}, {0.43917, 0.56121}, {0.42442, 0.89879}},  // lower
                                                                                                           // right
    {{0.52452, 0.43879}, {0.54276, 0.02121}, {0.45927, 0.10121}, {0.44452, 0.43879}, {0.48277, 0.47879}},  // upper
                                                                                                           // right
    {{0.52248, 0}, {0.0649, 0}, {0.14141, 0.08}, {0.43898, 0.08}},                                         // top
    {{0.04276, 0.02121}, {0.02452, 0.43879}, {0.06277, 0.47879}, {0.10452, 0.43879}, {0.11927, 0.10121}},  // upper left
    {{0.01917, 0.56121}, {0.00093, 0.97879}, {0.08442, 0.89879}, {0.09917, 0.56121}, {0.06092, 0.52121}},  // lower left
    {{0.12131, 0.54}, {0.41888, 0.54}, {0.46063, 0.5}, {0.42238, 0.46}, {0.12481, 0.46}, {0.08306, 0.5}},  // middle
    {{0.26368, 0.68879}, {0.30544, 0.64878}, {0.30891, 0.57}, {0.22891, 0.57}, {0.22544, 0.64878}},  // sign, lower
    {{0.23507, 0.43}, {0.31507, 0.43}, {0.31853, 0.35121}, {0.28029, 0.31121}, {0.23853, 0.35121}},  // sign, upper
}};
// The point sits to the right of the digit's bottom edge, so it belongs to the cell whose outline
// it follows.
constexpr UnitPoint kPointCentre{0.56, 0.96};
constexpr double kPointRadius = 0.05;

// Lit polygons of the digits 0 … 9, bit n = polygon n.
constexpr std::array<std::uint8_t, 10> kDigitSegments = {
    0b0111111, 0b0000110, 0b1101101, 0b1001111, 0b1010110, 0b1011011, 0b1111011, 0b0001110, 0b1111111, 0b1011111,
};

}  // namespace

CLCDPlus::CLCDPlus(double height) {
  for (std::size_t polygon = 0; polygon < kUnitPolygons.size(); ++polygon) {
    // For example, at height 40 the point (0.5, 1) becomes (20, 40).
    for (const UnitPoint& point : kUnitPolygons[polygon]) scaled_[polygon] << QPointF(point.x, point.y) * height;
  }
  pointCentre_ = QPointF(kPointCentre.x, kPointCentre.y) * height;
  pointRadius_ = kPointRadius * height;
  // The box starts as the point's square and is widened by every polygon, the sign halves
  // included. This makes it cover both cells and signs.
  bounds_ = QRectF(pointCentre_ - QPointF(pointRadius_, pointRadius_), QSizeF(2 * pointRadius_, 2 * pointRadius_));
  for (const QPolygonF& polygon : scaled_) bounds_ |= polygon.boundingRect();
}

std::uint8_t CLCDPlus::SegmentMask(std::uint8_t cell) {
  if (cell < kDigitSegments.size()) return kDigitSegments[cell];
  // A dash lights only bit 6 (0x40). kBlank, kPoint and any other code light nothing.
  return cell == lcd_cell::kDash ? std::uint8_t{1u << kMiddle} : std::uint8_t{0};
}

void CLCDPlus::FillPolygon(QPainter& painter, int polygon, QPointF at, const QColor& colour) const {
  painter.setBrush(colour);
  // Works on a translated copy, so the scaled outlines stay anchored at (0, 0).
  painter.drawPolygon(scaled_[polygon].translated(at));
}

void CLCDPlus::PaintCell(QPainter& painter, QPointF at, std::uint8_t cell, bool pointLit) const {
  painter.setPen(Qt::NoPen);
  const std::uint8_t lit = SegmentMask(cell);
  // Only the seven segments are drawn here; the sign polygons 7 and 8 never appear in a digit
  // cell.
  for (int segment = 0; segment <= kMiddle; ++segment) {
    FillPolygon(painter, segment, at, (lit >> segment) & 1 ? kLit : kDim);
  }
  painter.setBrush(pointLit ? kLit : kDim);
  painter.drawEllipse(pointCentre_ + at, pointRadius_, pointRadius_);
}

void CLCDPlus::PaintSign(QPainter& painter, QPointF at, bool plus) const {
  painter.setPen(Qt::NoPen);
  // Minus is the middle segment alone. Plus adds the two halves of the vertical bar.
  FillPolygon(painter, kMiddle, at, kLit);
  if (!plus) return;
  FillPolygon(painter, kSignLower, at, kLit);
  FillPolygon(painter, kSignUpper, at, kLit);
}

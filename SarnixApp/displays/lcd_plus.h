// The digit renderer of the seven-segment display: the outline of one leaning digit as seven
// filled polygons, the sign's bars and the decimal point, kept in unit coordinates (1 = digit
// height) and scaled to the digit height in use.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <array>
#include <cstdint>

// What one cell of the display holds.
namespace lcd_cell {
inline constexpr std::uint8_t kBlank = 255;  // nothing lit
inline constexpr std::uint8_t kPoint = 254;  // lights the decimal point of the cell to its left
inline constexpr std::uint8_t kDash = 253;   // the middle segment alone: the overflow pattern
}  // namespace lcd_cell

class CLCDPlus {
 public:
  static constexpr QColor kLit{255, 220, 0};
  static constexpr QColor kDim{64, 56, 0};

  // The glyphs scaled to a digit `height` pixels high.
  explicit CLCDPlus(double height);
  virtual ~CLCDPlus() = default;

  // A digit cell with its top-left corner at `at`: a digit 0 … 9 or a dash lights its segments,
  // any other cell none; unlit segments and the point are drawn dim.
  void PaintCell(QPainter& painter, QPointF at, std::uint8_t cell, bool pointLit) const;
  // The sign in a cell at `at`: the horizontal bar, for "+" also the vertical bar; unlit parts
  // are not drawn.
  void PaintSign(QPainter& painter, QPointF at, bool plus) const;
  // The box that any cell or sign drawn at (0, 0) lies in.
  QRectF Bounds() const { return bounds_; }

  // The lit segments of a cell as a mask of polygon numbers 0 … 6.
  static std::uint8_t SegmentMask(std::uint8_t cell);

 private:
  static constexpr int kPolygons = 9;  // seven segments and the two halves of the sign's bar
  static constexpr int kMiddle = 6;
  static constexpr int kSignLower = 7;
  static constexpr int kSignUpper = 8;

  void FillPolygon(QPainter& painter, int polygon, QPointF at, const QColor& colour) const;

  std::array<QPolygonF, kPolygons> scaled_;
  QPointF pointCentre_;
  double pointRadius_ = 0;
  QRectF bounds_;
};

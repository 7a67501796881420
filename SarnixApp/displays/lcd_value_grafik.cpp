#include "SarnixApp/displays/lcd_value_grafik.h"

#include <QPainterPath>
#include <algorithm>

#include "SarnixApp/controls/dialog_fonts.h"

namespace {

constexpr double kLampWidth = 20;
constexpr double kLampHeight = 10;
constexpr double kLampRightMargin = 8;
constexpr QColor kPanelFrame{200, 200, 200};
constexpr QColor kPanelInnerFrame{90, 90, 90};

std::uint8_t CellOf(QChar character) {
  if (character.isDigit()) return static_cast<std::uint8_t>(character.digitValue());
  return character == QLatin1Char('.') ? lcd_cell::kPoint : lcd_cell::kBlank;
}

}  // namespace

void CLCDValueGrafik::SetText(const QString& text, bool blank) {
  sign_ = kSignNone;
  filledCells_ = 0;
  if (blank) {
    filledCells_ = kCharacterCells - 1;
    cells_.fill(lcd_cell::kBlank);
    return;
  }
  const QString shown = text.left(kTextCapacity);
  for (qsizetype index = shown.size() - 1; index >= 0; --index) {
    const QChar character = shown[index];
    if (character == QLatin1Char('+')) {
      sign_ = kSignPlus;
    } else if (character == QLatin1Char('-')) {
      sign_ = kSignMinus;
    } else if (filledCells_ < kCharacterCells) {
      cells_[filledCells_++] = CellOf(character);
    }
  }
}

void CLCDValueGrafik::SetOverflow(bool negative) {
  filledCells_ = kCharacterCells - 1;
  cells_.fill(lcd_cell::kDash);
  sign_ = negative ? kSignMinus : kSignPlus;
}

void CLCDValueGrafik::SetState(bool showError, bool errorLit, bool showReference, bool referenceLit,
                               bool referenceGreen) {
  showError_ = showError;
  errorLit_ = errorLit;
  showReference_ = showReference;
  referenceLit_ = referenceLit;
  referenceGreen_ = referenceGreen;
}

void CLCDValueGrafik::SetTarget(QWidget* window, const QRect& rect) {
  window_ = window;
  rect_ = rect;
}

void CLCDValueGrafik::Invalidate() {
  cached_ = QImage();
  if (window_) window_->update(rect_);
}

void CLCDValueGrafik::Paint(QPainter& painter) {
  if (rect_.isEmpty()) return;
  const qreal pixelRatio = painter.device()->devicePixelRatioF();
  if (cached_.isNull() || cached_.devicePixelRatio() != pixelRatio) {
    cached_ = QImage(rect_.size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    if (cached_.isNull()) return;  // out of memory: nothing this time, a new try at the next paint
    cached_.setDevicePixelRatio(pixelRatio);
    QPainter bitmap(&cached_);
    Render(bitmap, rect_.size());
  }
  painter.drawImage(rect_.topLeft(), cached_);
}

QTransform CLCDValueGrafik::DesignToTarget(const QSizeF& size) {
  const double scale = std::min(size.width() / kDesignWidth, size.height() / kDesignHeight);
  return QTransform::fromTranslate((size.width() - kDesignWidth * scale) / 2,
                                   (size.height() - kDesignHeight * scale) / 2)
      .scale(scale, scale);
}

QPointF CLCDValueGrafik::CellOrigin(int k) {
  const double rightEdge = kDesignWidth / 2 + 85;
  return {rightEdge - (k + 1) * kCellPitch, kDigitTop};
}

QPointF CLCDValueGrafik::LampOrigin(Lamp lamp) {
  return {kDesignWidth - kLampRightMargin - kLampWidth, lamp == Lamp::Error ? 8.0 : 20.0};
}

void CLCDValueGrafik::Render(QPainter& painter, const QSizeF& size) const {
  painter.setRenderHint(QPainter::Antialiasing);
  PaintPanel(painter, size);
  painter.setTransform(DesignToTarget(size), true);
  PaintCells(painter);
  PaintLamps(painter);
}

void CLCDValueGrafik::PaintPanel(QPainter& painter, const QSizeF& size) {
  // Black glass in a light frame, stretched over the whole rectangle.
  const double frame = std::max(1.0, DesignToTarget(size).m11() * 1.5);
  painter.fillRect(QRectF(QPointF(0, 0), size), kPanelFrame);
  painter.fillRect(QRectF(QPointF(0, 0), size).adjusted(frame, frame, -frame, -frame), kPanelInnerFrame);
  painter.fillRect(QRectF(QPointF(0, 0), size).adjusted(2 * frame, 2 * frame, -2 * frame, -2 * frame), Qt::black);
}

void CLCDValueGrafik::PaintCells(QPainter& painter) const {
  int place = 0;
  bool pointPending = false;
  for (int index = 0; index < filledCells_; ++index) {
    if (cells_[index] == lcd_cell::kPoint) {
      pointPending = true;  // lights the point of the next cell to the left, taking no place
      continue;
    }
    digits_.PaintCell(painter, CellOrigin(place), cells_[index], pointPending);
    pointPending = false;
    ++place;
  }
  if (sign_ != kSignNone) digits_.PaintSign(painter, CellOrigin(place), sign_ == kSignPlus);
}

void CLCDValueGrafik::PaintLamps(QPainter& painter) const {
  if (showError_) {
    PaintLamp(painter, LampOrigin(Lamp::Error), errorLit_ ? kErrorLit : kErrorUnlit, QStringLiteral("E"));
  }
  if (showReference_) {
    const QColor lit = referenceGreen_ ? kReferenceGreen : CLCDPlus::kLit;
    PaintLamp(painter, LampOrigin(Lamp::Reference), referenceLit_ || referenceGreen_ ? lit : kReferenceUnlit,
              QStringLiteral("R"));
  }
}

void CLCDValueGrafik::PaintLamp(QPainter& painter, QPointF at, const QColor& colour, const QString& letter) {
  QPainterPath bar;
  bar.addRoundedRect(QRectF(at, QSizeF(kLampWidth, kLampHeight)), kLampHeight / 2, kLampHeight / 2);
  painter.setPen(Qt::NoPen);
  painter.fillPath(bar, colour);
  painter.setFont(TahomaFont(10));
  painter.setPen(Qt::black);
  painter.drawText(QRectF(at.x(), at.y() - 1, kLampWidth, kLampHeight + 2), Qt::AlignCenter, letter);
}

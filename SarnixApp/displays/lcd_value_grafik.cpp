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
  Shown next = shown_;
  next.sign = kSignNone;
  next.filledCells = 0;
  next.cells.fill(lcd_cell::kBlank);  // so that only what is painted decides whether the picture changed
  if (blank) {
    next.filledCells = kCharacterCells - 1;
    Show(next);
    return;
  }
  const QString shown = text.left(kTextCapacity);
  for (qsizetype index = shown.size() - 1; index >= 0; --index) {
    const QChar character = shown[index];
    if (character == QLatin1Char('+')) {
      next.sign = kSignPlus;
    } else if (character == QLatin1Char('-')) {
      next.sign = kSignMinus;
    } else if (next.filledCells < kCharacterCells) {
      next.cells[next.filledCells++] = CellOf(character);
    }
  }
  Show(next);
}

void CLCDValueGrafik::SetOverflow(bool negative) {
  Shown next = shown_;
  next.filledCells = kCharacterCells - 1;
  next.cells.fill(lcd_cell::kDash);
  next.sign = negative ? kSignMinus : kSignPlus;
  Show(next);
}

void CLCDValueGrafik::SetState(bool showError, bool errorLit, bool showReference, bool referenceLit,
                               bool referenceGreen) {
  Shown next = shown_;
  next.lamps = {showError, errorLit, showReference, referenceLit, referenceGreen};
  Show(next);
}

void CLCDValueGrafik::Show(const Shown& next) {
  if (next == shown_) return;
  if (next.lamps != shown_.lamps) background_ = QImage();
  shown_ = next;
  changed_ = true;
}

void CLCDValueGrafik::SetTarget(QWidget* window, const QRect& rect) {
  window_ = window;
  rect_ = rect;
}

void CLCDValueGrafik::Invalidate() {
  changed_ = false;
  cached_ = QImage();
  if (window_) window_->update(rect_);
}

void CLCDValueGrafik::InvalidateIfChanged() {
  if (changed_) Invalidate();
}

void CLCDValueGrafik::Paint(QPainter& painter) {
  if (rect_.isEmpty()) return;
  const qreal pixelRatio = painter.device()->devicePixelRatioF();
  if (cached_.isNull() || cached_.devicePixelRatio() != pixelRatio) {
    cached_ = Background(pixelRatio);
    if (cached_.isNull()) return;  // out of memory: nothing this time, a new try at the next paint
    QPainter bitmap(&cached_);     // on a copy of its own
    RenderCells(bitmap, rect_.size());
  }
  painter.drawImage(rect_.topLeft(), cached_);
}

const QImage& CLCDValueGrafik::Background(qreal pixelRatio) {
  const QSize pixels = rect_.size() * pixelRatio;
  if (!background_.isNull() && background_.size() == pixels && background_.devicePixelRatio() == pixelRatio) {
    return background_;
  }
  background_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  if (background_.isNull()) return background_;
  background_.setDevicePixelRatio(pixelRatio);
  QPainter bitmap(&background_);
  RenderBackground(bitmap, rect_.size());
  return background_;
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
  RenderBackground(painter, size);
  RenderCells(painter, size);
}

void CLCDValueGrafik::RenderBackground(QPainter& painter, const QSizeF& size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  PaintPanel(painter, size);
  painter.setTransform(DesignToTarget(size), true);
  PaintLamps(painter);
  painter.restore();
}

void CLCDValueGrafik::RenderCells(QPainter& painter, const QSizeF& size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setTransform(DesignToTarget(size), true);
  PaintCells(painter);
  painter.restore();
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
  for (int index = 0; index < shown_.filledCells; ++index) {
    if (shown_.cells[index] == lcd_cell::kPoint) {
      pointPending = true;  // lights the point of the next cell to the left, taking no place
      continue;
    }
    digits_.PaintCell(painter, CellOrigin(place), shown_.cells[index], pointPending);
    pointPending = false;
    ++place;
  }
  if (shown_.sign != kSignNone) digits_.PaintSign(painter, CellOrigin(place), shown_.sign == kSignPlus);
}

void CLCDValueGrafik::PaintLamps(QPainter& painter) const {
  if (shown_.lamps.showError) {
    PaintLamp(painter, LampOrigin(Lamp::Error), shown_.lamps.errorLit ? kErrorLit : kErrorUnlit,
              QStringLiteral("E"));
  }
  if (shown_.lamps.showReference) {
    const QColor lit = shown_.lamps.referenceGreen ? kReferenceGreen : CLCDPlus::kLit;
    const bool lampLit = shown_.lamps.referenceLit || shown_.lamps.referenceGreen;
    PaintLamp(painter, LampOrigin(Lamp::Reference), lampLit ? lit : kReferenceUnlit, QStringLiteral("R"));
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

#include "SarnixApp/displays/static_led_sensor_status.h"

#include <QPainter>

namespace {

constexpr int kMargin = 2;

int Darker(int channel) { return channel > 200 ? channel - 200 : 0; }

}  // namespace

QColor CStaticLEDSensorStatus::DarkColour(const QColor& lit) {
  return QColor(Darker(lit.red()), Darker(lit.green()), Darker(lit.blue()));
}

QRect CStaticLEDSensorStatus::SegmentRect(int index, const QSize& size) {
  const int width = (size.width() - 2 * kSegments) / kSegments;
  return QRect(kMargin + index * (width + kMargin), kMargin, width, size.height() - 2 * kMargin);
}

CStaticLEDSensorStatus::CStaticLEDSensorStatus(QWidget* parent) : QWidget(parent) {
  setMinimumSize(60, 12);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CStaticLEDSensorStatus::SetLevel(int level) {
  unsigned mask = 0;
  if (level != -1) {
    if (level & 1) mask |= 1u << 1;
    if (level & 2) mask |= 1u << 0;
    if (level == 0) mask |= 1u << 2;
    if (level & 4) mask |= 1u << 3;
    if (level & 8) mask |= 1u << 4;
  }
  if (mask == litMask_) return;
  litMask_ = mask;
  update();
}

void CStaticLEDSensorStatus::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int index = 0; index < kSegments; ++index) {
    const QColor& lit = kLitColours[index];
    painter.fillRect(SegmentRect(index, size()), (litMask_ >> index) & 1 ? lit : DarkColour(lit));
  }
}

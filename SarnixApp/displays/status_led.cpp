#include "SarnixApp/displays/status_led.h"

#include <QPainter>

#include "SarnixApp/res/pictures.h"

namespace {

QString ImageName(int state) {
  switch (state) {
    case kLedRed:
      return QStringLiteral("led_red");
    case kLedYellow:
      return QStringLiteral("led_yellow");
    case kLedGreen:
      return QStringLiteral("led_green");
    default:
      return QStringLiteral("led_grey");
  }
}

}  // namespace

CStatusLED::CStatusLED(QWidget* parent) : QWidget(parent), icon_(ProgramIcon(ImageName(state_))) {
  setFixedSize(kSize, kSize);
}

void CStatusLED::SetState(int state) {
  if (state == state_) return;
  state_ = state;
  icon_ = ProgramIcon(ImageName(state_));
  update();
}

void CStatusLED::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Drawn from the picture at the screen's density, so the LED stays round and sharp.
  icon_.paint(&painter, QRect(0, 0, kSize, kSize));
}

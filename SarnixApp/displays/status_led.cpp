#include "SarnixApp/displays/status_led.h"

#include <QPainter>

#include "SarnixApp/res/pictures.h"

namespace {

// Any state but red, yellow and green shows grey.
int Colour(int state) { return state == kLedRed || state == kLedYellow || state == kLedGreen ? state : kLedOff; }

QString ImageName(int colour) {
  switch (colour) {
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

CStatusLED::CStatusLED(QWidget* parent) : QWidget(parent) { setFixedSize(kSize, kSize); }

void CStatusLED::SetState(int state) {
  if (state == state_) return;
  const bool newColour = Colour(state) != Colour(state_);
  state_ = state;
  if (newColour) update();
}

const QIcon& CStatusLED::Icon() {
  const int colour = Colour(state_);
  QIcon& icon = icons_.at(static_cast<std::size_t>(colour));
  if (icon.isNull()) icon = ProgramIcon(ImageName(colour));
  return icon;
}

void CStatusLED::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Drawn from the picture at the screen's density, so the LED stays round and sharp.
  Icon().paint(&painter, QRect(0, 0, kSize, kSize));
}

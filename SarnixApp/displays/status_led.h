// An LED of the measurement-1 dialog: a 14 × 14 image, grey (off), yellow, green or red.
#pragma once

#include <QIcon>
#include <QWidget>
#include <array>

#include "SarnixApp/displays/status_lights.h"

class CStatusLED : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 14;

  explicit CStatusLED(QWidget* parent = nullptr);

  // 1 red, 2 yellow, 3 green; 0, 4 and any other value grey. Repaints only on a change of colour.
  void SetState(int state);
  int State() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The picture of the state's colour, loaded at its first use.
  const QIcon& Icon();

  int state_ = kLedOff;
  // One per colour, by LedState: an LED that blinks neither reloads its pictures nor renders them
  // again, since an icon keeps what it rendered from one paint to the next.
  std::array<QIcon, 4> icons_;
};

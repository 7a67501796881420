// An LED of the measurement-1 dialog: a 14 × 14 image, grey (off), yellow, green or red.
#pragma once

#include <QIcon>
#include <QWidget>

#include "SarnixApp/displays/status_lights.h"

class CStatusLED : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 14;

  explicit CStatusLED(QWidget* parent = nullptr);

  // 1 red, 2 yellow, 3 green; 0, 4 and any other value grey. Repaints only on a change.
  void SetState(int state);
  int State() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int state_ = kLedOff;
  QIcon icon_;  // of the state; keeps its rendered picture from one paint to the next
};

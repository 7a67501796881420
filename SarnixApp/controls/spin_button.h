// A pair of up/down arrows beside an entry field. Holding an arrow repeats the step and speeds it
// up: 1 per step at once, 10 per step after a second, 100 per step after six.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QToolButton;

class CSpinButton : public QWidget {
  Q_OBJECT

 public:
  explicit CSpinButton(QWidget* parent = nullptr);

  // The step for an arrow held `heldMilliseconds`.
  static int Acceleration(qint64 heldMilliseconds);

 signals:
  // Positive upwards.
  void Stepped(int delta);

 private:
  QToolButton* CreateArrow(Qt::ArrowType arrow, int direction);

  QElapsedTimer held_;
};

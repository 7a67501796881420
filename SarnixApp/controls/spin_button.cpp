#include "SarnixApp/controls/spin_button.h"

#include <QToolButton>
#include <QVBoxLayout>

CSpinButton::CSpinButton(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(CreateArrow(Qt::UpArrow, 1));
  layout->addWidget(CreateArrow(Qt::DownArrow, -1));
}

int CSpinButton::Acceleration(qint64 heldMilliseconds) {
  if (heldMilliseconds >= 6000) return 100;
  if (heldMilliseconds >= 1000) return 10;
  return 1;
}

QToolButton* CSpinButton::CreateArrow(Qt::ArrowType arrow, int direction) {
  auto* button = new QToolButton(this);
  button->setArrowType(arrow);
  button->setAutoRepeat(true);
  button->setFixedSize(16, 11);
  button->setObjectName(direction > 0 ? QStringLiteral("up") : QStringLiteral("down"));
  connect(button, &QToolButton::pressed, this, [this] { held_.start(); });
  connect(button, &QToolButton::clicked, this,
          [this, direction] { emit Stepped(direction * Acceleration(held_.isValid() ? held_.elapsed() : 0)); });
  return button;
}

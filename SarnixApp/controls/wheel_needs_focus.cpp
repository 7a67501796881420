#include "SarnixApp/controls/wheel_needs_focus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>

namespace {

QWidget* ValueControl(QObject* object) {
  if (auto* list = qobject_cast<QComboBox*>(object)) return list;
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(object)) return spin;
  return nullptr;
}

}  // namespace

bool CWheelNeedsFocus::eventFilter(QObject* watched, QEvent* event) {
  QWidget* control = ValueControl(watched);
  if (control == nullptr) return false;
  if (event->type() == QEvent::Polish && control->focusPolicy() == Qt::WheelFocus) {
    control->setFocusPolicy(Qt::StrongFocus);
  }
  if (event->type() != QEvent::Wheel || control->hasFocus()) return false;
  // Filtered but not accepted: the application hands the turn on to the parent widgets.
  event->ignore();
  return true;
}

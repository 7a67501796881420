// The mouse wheel changes a drop-down list or spin box only once the user has put the focus on
// it: a wheel turn over an unfocused one scrolls what it sits in instead, so scrolling a page
// never changes a setting on the way. Installed once on the application; it also keeps such
// controls from taking the focus by a wheel turn.
#pragma once

#include <QObject>

class CWheelNeedsFocus : public QObject {
 public:
  explicit CWheelNeedsFocus(QObject* parent = nullptr) : QObject(parent) {}

  bool eventFilter(QObject* watched, QEvent* event) override;
};

/*
 * Draws the logo picture, rendered from a vector graphic, at the right end of the tool bar.
 * LogoRect does the fitting: with an area 300×20 and a picture 400×40, the bound 220×20 scales it
 * to 200×20, placed at x 100.
 */
#include "SarnixApp/shell/logo_picture.h"

#include <QPainter>
#include <QToolBar>

#include <algorithm>

#include "SarnixApp/res/pictures.h"

namespace {

constexpr int kMargin = 2;  // above, below and right of the picture

}  // namespace

// Returns an empty rectangle when the area or the picture is empty, or when scaling leaves
// nothing.
QRect LogoRect(const QRect& area, const QSize& picture, int maxWidth) {
  if (area.isEmpty() || picture.isEmpty()) return {};
  const QSize fitted = picture.scaled(std::min(area.width(), maxWidth), area.height(), Qt::KeepAspectRatio);
  if (fitted.isEmpty()) return {};
  return {area.right() + 1 - fitted.width(), area.top() + (area.height() - fitted.height()) / 2, fitted.width(),
          fitted.height()};
}

CLogoPicture::CLogoPicture(QToolBar& toolBar)
    : QWidget(&toolBar), toolBar_(toolBar), picture_(PicturePath(QStringLiteral("logo"))) {
  // Expanding lets the logo take the tool bar's spare width. Because minimumSizeHint is 0×0, it
  // can also shrink away, and then nothing is painted.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize CLogoPicture::sizeHint() const { return {kMaxWidth, toolBar_.iconSize().height()}; }

void CLogoPicture::paintEvent(QPaintEvent*) {
  // Leaves 2 pixels above and below and 4 on the right.
  const QRect area = rect().adjusted(0, kMargin, -2 * kMargin, -kMargin);
  const QRect target = LogoRect(area, picture_.defaultSize(), kMaxWidth);
  if (target.isEmpty()) return;
  QPainter painter(this);
  picture_.render(&painter, target);
}

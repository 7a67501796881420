#include "SarnixApp/controls/static_grafik_invalidate.h"

#include <QPainter>
#include <cmath>

CStaticGrafikInvalidate::CStaticGrafikInvalidate(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CStaticGrafikInvalidate::SetAspectRatio(double widthPerHeight) {
  aspectRatio_ = widthPerHeight;
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(hasHeightForWidth());
  setSizePolicy(policy);
  updateGeometry();
}

int CStaticGrafikInvalidate::heightForWidth(int width) const {
  return aspectRatio_ > 0 ? static_cast<int>(std::lround(width / aspectRatio_)) : -1;
}

void CStaticGrafikInvalidate::paintEvent(QPaintEvent*) {
  if (!paint_) return;
  QPainter painter(this);
  paint_(painter);
}

void CStaticGrafikInvalidate::resizeEvent(QResizeEvent*) { emit GrafikUpdateAndInvalidate(rect()); }

#include "SarnixApp/controls/static_plus.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

CStaticPlus::CStaticPlus(QWidget* parent) : QWidget(parent) {}

void CStaticPlus::SetImage(const QImage& image) {
  image_ = image;
  Refresh();
}

void CStaticPlus::SetDisabledImage(const QImage& image) {
  disabledImage_ = image;
  Refresh();
}

void CStaticPlus::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Refresh();
}

void CStaticPlus::SetImageAlignment(Qt::Alignment alignment) {
  imageAlignment_ = alignment;
  Refresh();
}

void CStaticPlus::SetCaptionAlignment(Qt::Alignment alignment) {
  captionAlignment_ = alignment;
  Refresh();
}

void CStaticPlus::Refresh() {
  cached_ = QPixmap();
  update();
}

QRectF CStaticPlus::ImageRect(const QImage& image) const {
  const double scale = std::min(static_cast<double>(width()) / image.width(),
                                static_cast<double>(height()) / image.height());
  QRectF target(0, 0, image.width() * scale, image.height() * scale);
  if (imageAlignment_ & Qt::AlignVCenter) target.moveTop((height() - target.height()) / 2);
  if (imageAlignment_ & Qt::AlignRight) target.moveLeft(width() - target.width());
  return target;
}

QPixmap CStaticPlus::RenderedImage() const {
  const QImage& image = isEnabled() ? image_ : disabledImage_;
  if (image.isNull() || width() <= 0 || height() <= 0) return QPixmap();
  QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(ImageRect(image), image);
  painter.end();
  return QPixmap::fromImage(canvas);
}

void CStaticPlus::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (cached_.isNull()) cached_ = RenderedImage();
  if (!cached_.isNull()) painter.drawPixmap(0, 0, cached_);
  if (caption_.isEmpty()) return;
  int flags = static_cast<int>(captionAlignment_) | Qt::TextExpandTabs;
  if (captionAlignment_ & Qt::AlignVCenter) flags |= Qt::TextSingleLine;
  style()->drawItemText(&painter, rect(), flags, palette(), isEnabled(), caption_, QPalette::ButtonText);
}

void CStaticPlus::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  cached_ = QPixmap();
}

void CStaticPlus::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) cached_ = QPixmap();  // the other image now
}

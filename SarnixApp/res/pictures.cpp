/*
 * Builds resource paths for named SVG icons and pictures and renders a picture into an image of a
 * requested size.
 */
#include "SarnixApp/res/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

QIcon ProgramIcon(const QString& name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(name)); }

QString PicturePath(const QString& name) { return QStringLiteral(":/pictures/%1.svg").arg(name); }

QImage PictureImage(const QString& name, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared first.
  image.fill(Qt::transparent);
  QSvgRenderer renderer(PicturePath(name));
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

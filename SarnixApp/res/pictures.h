// The program's icons and pictures, by name.
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

// The icon ":/icons/<name>.svg", e.g. "start", "indicator_2".
QIcon ProgramIcon(const QString& name);
// The resource path of the picture ":/pictures/<name>.svg", e.g. "logo".
QString PicturePath(const QString& name);
// The picture drawn at `size` pixels (transparent where it has nothing).
QImage PictureImage(const QString& name, QSize size);

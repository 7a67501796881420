#include "SarnixApp/res/pictures.h"

QIcon ProgramIcon(const QString& name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(name)); }

QString PicturePath(const QString& name) { return QStringLiteral(":/pictures/%1.svg").arg(name); }

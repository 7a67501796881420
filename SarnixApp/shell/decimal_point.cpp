#include "SarnixApp/shell/decimal_point.h"

QString LocalizeDecimalPoint(const QString& number, const QLocale& locale) {
  QString separator = locale.decimalPoint();
  if (separator.isEmpty()) separator = QStringLiteral(",");
  return QString(number).replace(QLatin1Char('.'), separator);
}

// Numbers as the user reads them: the dialogs format with "." and show the locale's separator.
#pragma once

#include <QLocale>
#include <QString>

// A copy of `number` with every "." replaced by the locale's decimal separator.
QString LocalizeDecimalPoint(const QString& number, const QLocale& locale = QLocale::system());

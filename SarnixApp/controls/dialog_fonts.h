// The dialogs' "Tahoma" faces; where Tahoma is missing the platform's sans-serif stands in.
#pragma once

#include <QFont>

inline QFont TahomaFont(int pixelHeight, int weight = QFont::Normal) {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

// The bold captions over a dialog's groups of controls.
inline QFont CaptionFont() { return TahomaFont(13, QFont::Bold); }

// The program's colour themes: the desktop's own look, or a light or a dark palette on Qt's
// Fusion style, applied to the whole application at once.
#pragma once

#include <QString>

enum class Theme { System, Light, Dark };

// Remembers the desktop's style and palette the first time, so System can go back to them.
void ApplyTheme(Theme theme);
Theme CurrentTheme();

// Names as stored in the profile; an unknown name is System.
QString ThemeName(Theme theme);
Theme ThemeFromName(const QString& name);

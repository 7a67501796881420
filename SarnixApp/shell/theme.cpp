/*
 * Switches the application between the desktop's own look and two themes built on the Fusion
 * style, and maps themes to and from the names stored in the profile. The first ApplyTheme saves
 * the desktop's style name and palette, so System can restore them after another theme was
 * applied. currentTheme records the last applied theme for CurrentTheme.
 */
#include "SarnixApp/shell/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace {

struct DesktopLook {
  QString styleName;
  QPalette palette;
};

// Empty until the first ApplyTheme; from then on it holds the look captured before any theme
// changed it.
std::optional<DesktopLook> desktopLook;
Theme currentTheme = Theme::System;

QPalette DarkPalette() {
  const QColor window(45, 47, 50);
  const QColor base(30, 31, 34);
  const QColor text(222, 224, 227);
  const QColor highlight(61, 130, 220);
  const QColor disabledText(120, 123, 128);
  QPalette palette;
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::ToolTipBase, window);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, disabledText);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, QColor(55, 58, 62));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, QColor(255, 90, 90));
  palette.setColor(QPalette::Light, QColor(75, 78, 83));
  palette.setColor(QPalette::Midlight, QColor(62, 65, 69));
  palette.setColor(QPalette::Mid, QColor(38, 40, 43));
  palette.setColor(QPalette::Dark, QColor(25, 26, 28));
  palette.setColor(QPalette::Shadow, QColor(10, 10, 10));
  palette.setColor(QPalette::Highlight, highlight);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, QColor(110, 170, 245));
  // The three text roles share one dimmer grey when disabled, so greyed controls stand apart from
  // enabled ones.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabledText);
  }
  palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 72, 76));
  return palette;
}

}  // namespace

void ApplyTheme(Theme theme) {
  if (!desktopLook) desktopLook = DesktopLook{QApplication::style()->name(), QApplication::palette()};
  currentTheme = theme;
  if (theme == Theme::System) {
    // A new style object is created from the saved name, because QApplication::setStyle takes
    // ownership of the style it is given.
    QApplication::setStyle(QStyleFactory::create(desktopLook->styleName));
    QApplication::setPalette(desktopLook->palette);
    return;
  }
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  QApplication::setStyle(fusion);
  // Light takes Fusion's standard palette; Dark keeps the Fusion style with the hand-set palette
  // above.
  QApplication::setPalette(theme == Theme::Dark ? DarkPalette() : fusion->standardPalette());
}

Theme CurrentTheme() { return currentTheme; }

QString ThemeName(Theme theme) {
  switch (theme) {
    case Theme::Light:
      return QStringLiteral("light");
    case Theme::Dark:
      return QStringLiteral("dark");
    case Theme::System:
      break;
  }
  // System, and any value outside the enum, map to "system".
  return QStringLiteral("system");
}

Theme ThemeFromName(const QString& name) {
  if (name == QLatin1String("light")) return Theme::Light;
  if (name == QLatin1String("dark")) return Theme::Dark;
  // An unknown or empty name gives System, so a missing profile entry keeps the desktop look.
  return Theme::System;
}

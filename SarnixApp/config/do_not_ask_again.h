// Questions and notes the user can suppress: the profile section "DoNotAskAgainMessageBox" holds
// a value of 1 under the name of each box the user ticked "Do not ask this question again." in.
// A suppressed box is not shown and answers with the caller's default.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QSettings;
class QWidget;

namespace dnaa {

inline constexpr const char* kSection = "DoNotAskAgainMessageBox";

bool IsSuppressed(QSettings& profile, const QString& name);
// Whether the user has suppressed any box.
bool AnySuppressed(QSettings& profile);
// "Display all warnings and messages again".
void ClearAll(QSettings& profile);

// Shows a Yes/No question with the check box, without waiting: `answered` runs when the user
// answers, or at once with `suppressedAnswer` when the box is suppressed.
void Ask(QWidget* parent, const QString& name, const QString& caption, const QString& text, bool suppressedAnswer,
         std::function<void(bool yes)> answered);

}  // namespace dnaa

/*
 * Keeps one suppression flag per question box in a single group of the application's QSettings
 * profile. Ask checks the flag before it shows a non-blocking Yes/No box, and the box's finished
 * handler writes the flag when the check box was ticked.
 */
#include "SarnixApp/config/do_not_ask_again.h"

#include <QCheckBox>
#include <QSettings>

#include <memory>

#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/app_settings.h"

namespace dnaa {
namespace {

// For example, the name "DNAAMessageBoxReadConfigData" gives the key
// "DoNotAskAgainMessageBox/DNAAMessageBoxReadConfigData".
QString Key(const QString& name) { return QLatin1String(kSection) + QLatin1Char('/') + name; }

std::unique_ptr<QSettings> Profile() {
  return std::make_unique<QSettings>(QLatin1String(kSettingsOrganisation), QLatin1String(kSettingsApplication));
}

}  // namespace

// A missing key reads as 0, which means not suppressed; any nonzero value suppresses the box.
bool IsSuppressed(QSettings& profile, const QString& name) { return profile.value(Key(name), 0).toInt() != 0; }

bool AnySuppressed(QSettings& profile) {
  profile.beginGroup(QLatin1String(kSection));
  // Any key in the group counts, whatever value it holds.
  const bool any = !profile.childKeys().isEmpty();
  profile.endGroup();
  return any;
}

// Removing the group clears the flag of every box at once.
void ClearAll(QSettings& profile) { profile.remove(QLatin1String(kSection)); }

void Ask(QWidget* parent, const QString& name, const QString& caption, const QString& text, bool suppressedAnswer,
         std::function<void(bool yes)> answered) {
  if (IsSuppressed(*Profile(), name)) {
    answered(suppressedAnswer);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(name);
  box->setCheckBox(new QCheckBox(StringTableText(ids::kDoNotAskAgain), box));
  // The box is the context object, so the connection ends when the box is deleted.
  QObject::connect(box, &QMessageBox::finished, box, [box, name, answered = std::move(answered)](int result) {
    // Any result other than Yes, including closing the box with Escape, counts as No.
    const bool yes = result == QMessageBox::Yes;
    // The flag records only that the box is suppressed and not the button pressed; later calls
    // answer with their own suppressedAnswer.
    if (box->checkBox()->isChecked()) Profile()->setValue(Key(name), 1);
    answered(yes);
  });
  box->open();
}

}  // namespace dnaa

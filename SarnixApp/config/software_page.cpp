/*
 * Builds the software page from an SPI communication group and a measured-value display group.
 * LoadSettings copies the settings block into the widgets once, and each user edit writes back
 * into the shared settings. Clock changes go to CAutomaticClock, which signals the page when the
 * divisor or its changeability changes. Address and wait changes reach the model at once when
 * device 0 is open. Display edits only notify the open dialogs. UpdateEnabling runs after each
 * change to grey out controls and give the reason in their tooltips.
 */
#include "SarnixApp/config/software_page.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <mutex>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/config/automatic_clock.h"
#include "SarnixApp/config/program_page_rules.h"
#include "SarnixApp/config/do_not_ask_again.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/controls/group_line.h"
#include "SarnixApp/controls/spin_button.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/decimal_point.h"

namespace {

// The SPI_HWA value that selects broadcast; the address list shows no entry for it.
constexpr std::uint8_t kBroadcastAddress = 255;
// The address list offers addresses 00 to 15, and a list index equals its address.
constexpr int kAddressCount = 16;
// The wait field is in nanoseconds, so its upper bound is the largest wait setting times the step
// size.
constexpr quint32 kWaitMaximumNanoseconds = kWaitAfterRd0Range.maximum * kWaitStepNanoseconds;

// A fresh QSettings for the application's keys on each call. Here it is used only for the
// do-not-ask-again records.
std::unique_ptr<QSettings> Profile() {
  return std::make_unique<QSettings>(QLatin1String(kSettingsOrganisation), QLatin1String(kSettingsApplication));
}

// Packs the widgets to the left, with a trailing stretch taking up the rest of the row.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) row->addWidget(widget);
  row->addStretch();
  return row;
}

// The width fits characters+1 zeros plus 12 pixels. For example, 5 characters gives the width of
// "000000" plus 12.
CEditReplace* DecimalField(QWidget* parent, const char* name, quint32 minimum, quint32 maximum, int characters) {
  auto* field = new CEditReplace(parent);
  field->setObjectName(QLatin1String(name));
  field->SetMode(kModeDecimal, true);
  field->SetLimitText(characters);
  field->SetMinimum(minimum);
  field->SetMaximum(maximum);
  field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QString(characters + 1, QLatin1Char('0'))) + 12);
  return field;
}

}  // namespace

// The groups must exist before LoadSettings, because LoadSettings writes into their widgets.
CConfigPageSWParamDlg::CConfigPageSWParamDlg(ConfigContext& context, CAutomaticClock& clock, QWidget* parent)
    : QWidget(parent), context_(context), clock_(clock) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CreateSpiGroup());
  layout->addWidget(CreateDisplayGroup());
  layout->addStretch();

  // A single-shot timer that each arrow step restarts. The divisor is applied only once,
  // kArrowSettleMilliseconds after the last step.
  arrowSettle_.setSingleShot(true);
  arrowSettle_.setInterval(kArrowSettleMilliseconds);
  connect(&arrowSettle_, &QTimer::timeout, this, [this] { ApplyDivisor(static_cast<int>(divisor_->GetValue())); });
  connect(&clock_, &CAutomaticClock::ChangeableChanged, this, &CConfigPageSWParamDlg::UpdateEnabling);
  // After an automatic search or another clock change, the field is refreshed from the settings
  // block rather than from the signal.
  connect(&clock_, &CAutomaticClock::DivisorChanged, this, [this] {
    divisor_->SetValue(static_cast<quint32>(context_.settings.SPI_ClockDivisor), false);
    UpdateFromDocument();
  });
  LoadSettings();
  UpdateFromDocument();
}

CConfigPageSWParamDlg::~CConfigPageSWParamDlg() = default;

QWidget* CConfigPageSWParamDlg::CreateSpiGroup() {
  auto* group = new QWidget(this);
  automatic_ = new QCheckBox(QStringLiteral("Automatic"), group);
  automatic_->setObjectName(QStringLiteral("automatic"));
  divisor_ = DecimalField(group, "clockDivisor", kClockDivisorRange.minimum, kClockDivisorRange.maximum, 5);
  arrows_ = new CSpinButton(group);
  frequency_ = new QLabel(group);
  frequency_->setObjectName(QStringLiteral("frequency"));
  frequency_->setMinimumWidth(frequency_->fontMetrics().horizontalAdvance(QStringLiteral("= 000.00 kHz")));
  broadcast_ = new QCheckBox(QStringLiteral("Broadcast"), group);
  broadcast_->setObjectName(QStringLiteral("broadcast"));
  address_ = new QComboBox(group);
  address_->setObjectName(QStringLiteral("hardwareAddress"));
  address_->setMinimumContentsLength(3);  // keeps its width while it shows no address
  // Items are two-digit and zero-padded, such as "00" and "07".
  for (int hwa = 0; hwa < kAddressCount; ++hwa) address_->addItem(QStringLiteral("%1").arg(hwa, 2, 10, QLatin1Char('0')));
  wait_ = DecimalField(group, "waitAfterRd0", 0, kWaitMaximumNanoseconds, 5);
  // Its visibility is set in UpdateEnabling from the stored wait setting.
  waitWarning_ = new QLabel(StringTableText(ids::kWaitWarning), group);
  waitWarning_->setObjectName(QStringLiteral("waitWarning"));
  waitWarning_->setStyleSheet(QStringLiteral("color: #c00000;"));
  showAgain_ = new QCheckBox(QStringLiteral("Display all warnings and messages again"), group);
  showAgain_->setObjectName(QStringLiteral("showMessagesAgain"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("SPI clock:"), Row({automatic_}));
  form->addRow(QStringLiteral("Clock divisor:"), Row({divisor_, arrows_, frequency_}));
  form->addRow(QStringLiteral("Hardware address:"), Row({address_, broadcast_}));
  form->addRow(QStringLiteral("Wait after RD0:"), Row({wait_, new QLabel(QStringLiteral("ns"), group)}));
  form->addRow(QString(), waitWarning_);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CGroupLine(QStringLiteral("Communication SPI"), group));
  layout->addLayout(form);
  layout->addWidget(showAgain_);

  // QCheckBox::clicked fires only for user clicks, not for setChecked in LoadSettings, so loading
  // never triggers a clock change.
  connect(automatic_, &QCheckBox::clicked, this, [this](bool on) {
    clock_.SetAutomatic(on);
    UpdateFromDocument();
  });
  // A typed divisor applies once editing finishes. The field's own minimum and maximum come from
  // kClockDivisorRange.
  connect(divisor_, &QLineEdit::editingFinished, this, [this] { ApplyDivisor(static_cast<int>(divisor_->GetValue())); });
  // Each step clamps divisor+delta into the range and previews the resulting frequency, but sends
  // nothing to the clock until arrowSettle_ fires. For example, at the maximum divisor a +1 step
  // stays at the maximum.
  connect(arrows_, &CSpinButton::Stepped, this, [this](int delta) {
    divisor_->SetValue(static_cast<quint32>(Clamped(static_cast<long long>(divisor_->GetValue()) + delta, kClockDivisorRange)),
                       false);
    frequency_->setText(ClockFrequencyText(context_.model.IsDeviceOpen(0), context_.currentAdapter.Flags != 0,
                                           static_cast<int>(divisor_->GetValue())));
    arrowSettle_.start();
  });
  // Broadcast on blanks the list (index -1) with its signals blocked and sends address 255.
  // Broadcast off selects and sends address 0.
  connect(broadcast_, &QCheckBox::clicked, this, [this](bool on) {
    const QSignalBlocker quiet(address_);
    address_->setCurrentIndex(on ? -1 : 0);
    ApplyAddress(on ? kBroadcastAddress : 0);
  });
  // An index of -1 is ignored, so only a real list choice changes the address.
  connect(address_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) ApplyAddress(static_cast<std::uint8_t>(index));
  });
  connect(wait_, &QLineEdit::editingFinished, this, &CConfigPageSWParamDlg::ApplyWait);
  // Acts as a one-shot button. It clears every do-not-ask-again record, resets SensorReadAuto to 0
  // and unticks itself. UpdateEnabling then checks whether anything is still suppressed.
  connect(showAgain_, &QCheckBox::clicked, this, [this] {
    dnaa::ClearAll(*Profile());
    context_.settings.SensorReadAuto = 0;
    showAgain_->setChecked(false);
    UpdateEnabling();
  });
  return group;
}

QWidget* CConfigPageSWParamDlg::CreateDisplayGroup() {
  auto* group = new QWidget(this);
  unit_ = new QLineEdit(group);
  unit_->setObjectName(QStringLiteral("unit"));
  unit_->setMaxLength(static_cast<int>(kDisplayUnitLength));
  scale_ = new QLineEdit(group);
  scale_->setObjectName(QStringLiteral("scale"));
  // Both fields are limited to the width of 24 zeros.
  for (QLineEdit* field : {unit_, scale_}) field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QString(24, QLatin1Char('0'))));
  // Accepts digits, dots and commas so either decimal separator can be typed; ParseDisplayScale
  // decides whether the text is a number.
  scale_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), scale_));
  resolution_ = new QComboBox(group);
  resolution_->setObjectName(QStringLiteral("resolution"));
  resolution_->addItems(DisplayResolutionItems());
  measuredValue_ = new QCheckBox(QStringLiteral("Show \"Meas. value\" instead of \"Count value\""), group);
  measuredValue_->setObjectName(QStringLiteral("measuredValue"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Unit:"), unit_);
  form->addRow(QStringLiteral("Conversion factor:"), scale_);
  form->addRow(QStringLiteral("Resolution:"), Row({resolution_}));
  form->addRow(QString(), measuredValue_);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CGroupLine(QStringLiteral("Measured value display"), group));
  layout->addLayout(form);

  // textEdited fires on every user keystroke but not on setText, so the displays follow the unit
  // as it is typed.
  connect(unit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    context_.settings.DisplayUnit = text.toStdString();
    NotifyDisplays();
  });
  connect(scale_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Text that does not parse leaves the previous scale in the settings and shows no message.
    if (const std::optional<double> scale = ParseDisplayScale(text)) {
      context_.settings.DisplayScale = *scale;
      NotifyDisplays();
    }
  });
  connect(resolution_, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    context_.settings.DisplayResolution = index;
    NotifyDisplays();
  });
  connect(measuredValue_, &QCheckBox::clicked, this, [this](bool on) {
    context_.settings.ShowValueMVAL = on ? 1 : 0;
    NotifyDisplays();
  });
  return group;
}

// The divisor and the resolution are clamped into their ranges, so a stored value outside a range
// shows as the nearest limit. The page does not write the clamped value back to the settings.
void CConfigPageSWParamDlg::LoadSettings() {
  const SettingsBlock& settings = context_.settings;
  automatic_->setChecked(settings.SPI_ClockDivisor_Auto != 0);
  divisor_->SetValue(static_cast<quint32>(Clamped(settings.SPI_ClockDivisor, kClockDivisorRange)), false);
  broadcast_->setChecked(settings.SPI_HWA == kBroadcastAddress);
  // Both the broadcast address and any address from 16 to 254 show as a blank list.
  address_->setCurrentIndex(settings.SPI_HWA < kAddressCount ? settings.SPI_HWA : -1);
  // The setting is stored in steps and shown in nanoseconds; for example, a setting of 3 shows 3 ×
  // kWaitStepNanoseconds.
  wait_->SetValue(static_cast<quint32>(settings.SPI_WaitAfterRD0) * kWaitStepNanoseconds, false);
  unit_->setText(QString::fromStdString(settings.DisplayUnit));
  // "%lf" prints six decimals, so 1.5 shows as "1.500000" with the local decimal point.
  scale_->setText(LocalizeDecimalPoint(QString::asprintf("%lf", settings.DisplayScale)));
  resolution_->setCurrentIndex(Clamped(settings.DisplayResolution, kDisplayResolutionRange));
  measuredValue_->setChecked(settings.ShowValueMVAL != 0);
}

// Stopping the timer keeps a pending arrow apply from sending the same divisor a second time.
void CConfigPageSWParamDlg::ApplyDivisor(int divisor) {
  arrowSettle_.stop();
  clock_.Apply(divisor);
}

// The setting is stored even while no device is open, so it takes effect when one opens.
void CConfigPageSWParamDlg::ApplyAddress(std::uint8_t hwa) {
  context_.settings.SPI_HWA = hwa;
  if (context_.model.IsDeviceOpen(0)) context_.model.SetHWA(hwa);  // the model reports a failure
  UpdateEnabling();
}

// The nanoseconds are converted back into a setting. An unchanged setting returns early, so
// nothing is sent to the model.
void CConfigPageSWParamDlg::ApplyWait() {
  const std::uint8_t wait = WaitSettingFromNanoseconds(wait_->GetValue());
  if (wait == context_.settings.SPI_WaitAfterRD0) return;
  context_.settings.SPI_WaitAfterRD0 = wait;
  if (context_.model.IsDeviceOpen(0)) {
    // The model call runs under appLock and passes the current divisor along with the new wait.
    const std::lock_guard lock(context_.appLock);
    context_.model.SetSPIParameters(context_.settings.SPI_ClockDivisor, wait);
  }
  UpdateEnabling();
}

void CConfigPageSWParamDlg::NotifyDisplays() {
  context_.document.UpdateAllDialogs(nullptr, kHintSoftwareSettings, nullptr, true);
}

// The frequency text depends on whether device 0 is open, whether the adapter has flags set, and
// the stored divisor.
void CConfigPageSWParamDlg::UpdateFromDocument() {
  frequency_->setText(ClockFrequencyText(context_.model.IsDeviceOpen(0), context_.currentAdapter.Flags != 0,
                                         context_.settings.SPI_ClockDivisor));
  UpdateEnabling();
}

// The divisor field and its arrows need both a manual clock and a changeable clock. The automatic
// box needs only a changeable clock.
void CConfigPageSWParamDlg::UpdateEnabling() {
  const bool manualClock = !context_.settings.SPI_ClockDivisor_Auto;
  const bool changeable = clock_.Changeable();
  automatic_->setEnabled(changeable);
  divisor_->setEnabled(manualClock && changeable);
  arrows_->setEnabled(manualClock && changeable);
  // A greyed clock field says why it is greyed.
  const QString why = !changeable ? (context_.state.MeasurementActive
                                         ? QStringLiteral("The SPI clock cannot change while measuring: stop measuring first.")
                                         : QStringLiteral("The SPI clock cannot change while a chip action runs."))
                      : !manualClock ? QStringLiteral("The automatic clock search chooses the divisor: "
                                                      "clear \"Automatic\" to set it by hand.")
                                     : QString();
  // The automatic box shows a tooltip only when the clock cannot change. In manual mode the
  // divisor field's reason is empty, which clears its tooltip.
  automatic_->setToolTip(changeable ? QString() : why);
  divisor_->setToolTip(why);
  arrows_->setToolTip(why);
  // The address list is greyed out in broadcast mode.
  address_->setEnabled(context_.settings.SPI_HWA != kBroadcastAddress);
  // The warning shows for any wait setting below kSafeWaitSetting.
  waitWarning_->setVisible(context_.settings.SPI_WaitAfterRD0 < kSafeWaitSetting);
  // The button is enabled only while some prompt is suppressed.
  showAgain_->setEnabled(dnaa::AnySuppressed(*Profile()));
}

/*
 * Builds the Morva sensor page from a parameter group, a temperature group, a compensation group
 * and the shared CSensorActions row, and keeps it in step with the document and the chip. Edits go
 * straight into the CFG1 word of the document's MorvaConfig image through SetField, and
 * UpdateFromDocument reads that word back into every control. Two window timers run
 * UpdateTemperature and UpdateCalibrationState, which read the chip on the page's own polls_
 * channel and apply the result in a second callback. Calibration start/stop, storing and the
 * temperature reset go through RunCommand on the shared channel_, and the buttons' enabling
 * follows actions_->Access() and the last calibration state read.
 */
#include "SarnixApp/config/morva_sensor_page.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/controls/group_line.h"
#include "SarnixApp/controls/spin_button.h"
#include "SarnixApp/device/field_codecs.h"
#include "SarnixApp/displays/status_led.h"
#include "SarnixApp/displays/status_lights.h"
#include "SarnixApp/res/string_table.h"

namespace {

// The multiplier field and its arrows both keep the value within 1..64, which fits the field's
// two-digit limit.
constexpr int kMultiplierMinimum = 1;
constexpr int kMultiplierMaximum = 64;
// The chip channel that every read, write and error text of this page uses; polls_ is built on it
// too.
constexpr int kChannel = 1;

using CheckEntry = CConfigPageSensorMorvaDlg::CheckEntry;

// The check boxes of the parameter group; "Deactivate compensation" sits in its own group.
constexpr std::array<CheckEntry, 4> kParameterChecks = {{
    {MorvaSensorField::DisPgc, "Disable autom. signal gain:", "disableAutomaticGain"},
    {MorvaSensorField::SInv, "Invert the sine signal:", "invertSine"},
    {MorvaSensorField::CInv, "Invert the cosine signal:", "invertCosine"},
    {MorvaSensorField::RInv, "Invert the reference signal:", "invertReference"},
}};

// Sits outside kParameterChecks but is still stored in checks_, at the last slot, through
// CreateCheck.
constexpr CheckEntry kCompensationCheck = {MorvaSensorField::CompensationOff, "Deactivate compensation",
                                           "deactivateCompensation"};

// Maps a field to its checks_ slot, which only works while the enum values from DisPgc to
// CompensationOff follow each other in checks_ order: DisPgc gives 0 and CompensationOff 4. A
// field before DisPgc wraps to a huge index, which checks_.at in Check rejects by throwing.
std::size_t CheckIndex(MorvaSensorField field) {
  return static_cast<std::size_t>(field) - static_cast<std::size_t>(MorvaSensorField::DisPgc);
}

// Shown while the chip is not ready or before the first successful read.
const QString kNoTemperature = QStringLiteral("-");

}  // namespace

// actions_ is built first, because UpdateEnabling and both polls ask it for the chip's access
// state. The timers are set only after every widget exists, so their callbacks always find the
// labels and buttons. The three calls at the end fill the page at once instead of after the first
// 500 or 1000 ms tick.
CConfigPageSensorMorvaDlg::CConfigPageSensorMorvaDlg(ConfigContext& context, CChipChannel& channel, QWidget* parent)
    : QWidget(parent), context_(context), channel_(channel), polls_(kChannel) {
  actions_ = new CSensorActions(context, channel, kMorvaSensorPart, &DocumentData::MorvaConfig, QStringLiteral("  Expert"), this);
  connect(actions_, &CSensorActions::DocumentChanged, this, &CConfigPageSensorMorvaDlg::UpdateFromDocument);
  // Busy changes of the shared channel re-check the buttons, so a command cannot start while
  // another action holds the chip.
  connect(&channel_, &CChipChannel::BusyChanged, this, &CConfigPageSensorMorvaDlg::UpdateEnabling);

  auto* columns = new QHBoxLayout;
  columns->addWidget(CreateParameterGroup(), 3);
  auto* right = new QVBoxLayout;
  right->addWidget(CreateTemperatureGroup());
  right->addWidget(CreateCompensationGroup());
  right->addStretch();
  columns->addLayout(right, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addStretch();
  layout->addWidget(actions_);

  timers_ = std::make_unique<WindowTimers>(this, [this](int id) {
    if (id == kTemperatureTimer) UpdateTemperature();
    if (id == kCalibrationTimer) UpdateCalibrationState();
  });
  timers_->Set(kTemperatureTimer, kTemperatureMilliseconds);
  timers_->Set(kCalibrationTimer, kCalibrationMilliseconds);
  UpdateFromDocument();
  UpdateTemperature();
  UpdateCalibrationState();
}

CConfigPageSensorMorvaDlg::~CConfigPageSensorMorvaDlg() = default;

QWidget* CConfigPageSensorMorvaDlg::CreateParameterGroup() {
  auto* group = new QWidget(this);
  auto* form = new QFormLayout;
  multiplier_ = new CEditReplace(group);
  multiplier_->setObjectName(QStringLiteral("multiplier"));
  multiplier_->SetMode(kModeDecimal, true);
  // Two digits are enough for the largest multiplier, 64.
  multiplier_->SetLimitText(2);
  multiplier_->SetMinimum(kMultiplierMinimum);
  multiplier_->SetMaximum(kMultiplierMaximum);
  multiplier_->setMaximumWidth(multiplier_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
  auto* arrows = new CSpinButton(group);
  auto* multiplierRow = new QHBoxLayout;
  multiplierRow->addWidget(multiplier_);
  multiplierRow->addWidget(arrows);
  multiplierRow->addStretch();
  form->addRow(QStringLiteral("Multiplier:"), multiplierRow);
  connect(multiplier_, &CEditReplace::changed, this,
          [this] { SetField(MorvaSensorField::Mult, multiplier_->GetValue()); });
  // The arrows step from the field's current value and clamp it, so 64 + 1 stays 64 and 1 − 1
  // stays 1.
  connect(arrows, &CSpinButton::Stepped, this, [this](int delta) {
    const int value = std::clamp(static_cast<int>(multiplier_->GetValue()) + delta, kMultiplierMinimum, kMultiplierMaximum);
    multiplier_->SetValue(static_cast<quint32>(value), true);
  });

  gain_ = new QComboBox(group);
  gain_->setObjectName(QStringLiteral("signalGain"));
  for (std::string_view name : chip::kMorvaGainNames) gain_->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  form->addRow(QStringLiteral("Signal gain:"), gain_);
  // activated fires only on a user choice, never on the setCurrentIndex in UpdateFromDocument.
  // alwaysModified marks the document even when the same gain is chosen again.
  connect(gain_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) SetField(MorvaSensorField::Gain, static_cast<unsigned>(index), true);
  });

  // CreateCheck also stores each box in checks_ so that UpdateFromDocument can reach it.
  for (const CheckEntry& entry : kParameterChecks) form->addRow(QString::fromLatin1(entry.label), CreateCheck(entry, group));

  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CGroupLine(QStringLiteral("Parameter CFG1 Register"), group));
  layout->addLayout(form);
  layout->addStretch();
  return group;
}

QWidget* CConfigPageSensorMorvaDlg::CreateTemperatureGroup() {
  auto* group = new QWidget(this);
  current_ = new QLabel(kNoTemperature, group);
  current_->setObjectName(QStringLiteral("currentTemperature"));
  highest_ = new QLabel(kNoTemperature, group);
  highest_->setObjectName(QStringLiteral("highestTemperature"));
  reset_ = new QPushButton(QStringLiteral("Reset"), group);
  reset_->setObjectName(QStringLiteral("resetTemperature"));
  reset_->setAutoDefault(false);
  connect(reset_, &QPushButton::clicked, this, &CConfigPageSensorMorvaDlg::ResetHighestTemperature);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Current:"), group), 0, 0);
  grid->addWidget(current_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Max. value:"), group), 1, 0);
  grid->addWidget(highest_, 1, 1);
  grid->addWidget(reset_, 1, 2);
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CGroupLine(QStringLiteral("Temperature"), group));
  layout->addLayout(grid);
  return group;
}

QWidget* CConfigPageSensorMorvaDlg::CreateCompensationGroup() {
  auto* group = new QWidget(this);
  QCheckBox& deactivate =
      *CreateCheck(kCompensationCheck, group);
  calibration_ = new QPushButton(group);
  calibration_->setObjectName(QStringLiteral("calibration"));
  calibration_->setAutoDefault(false);
  // Room for the longer of the two texts, so the button keeps its size when it changes.
  calibration_->setMinimumWidth(calibration_->fontMetrics().horizontalAdvance(StringTableText(ids::kStopCalibration)) +
                                24);
  calibration_->setText(StringTableText(ids::kStartCalibration));
  led_ = new CStatusLED(group);
  store_ = new QPushButton(QStringLiteral("Store data in EEPROM"), group);
  store_->setObjectName(QStringLiteral("storeCalibration"));
  store_->setAutoDefault(false);
  // Stays disabled until a calibration poll finds the data ready (dataReady_).
  store_->setEnabled(false);
  connect(calibration_, &QPushButton::clicked, this, &CConfigPageSensorMorvaDlg::ToggleCalibration);
  connect(store_, &QPushButton::clicked, this, &CConfigPageSensorMorvaDlg::StoreCalibration);
  auto* run = new QHBoxLayout;
  run->addWidget(calibration_);
  run->addWidget(led_);
  run->addStretch();
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CGroupLine(QStringLiteral("Compensation"), group));
  // The parameter checks take their label from the form row; this box carries its own text
  // instead.
  deactivate.setText(QString::fromLatin1(kCompensationCheck.label));
  layout->addWidget(&deactivate);
  layout->addLayout(run);
  layout->addWidget(store_, 0, Qt::AlignLeft);
  return group;
}

QCheckBox* CConfigPageSensorMorvaDlg::CreateCheck(const CheckEntry& entry, QWidget* parent) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(QLatin1String(entry.objectName));
  checks_[CheckIndex(entry.field)] = box;
  // clicked comes only from the user, so the setChecked calls in UpdateFromDocument never write
  // back into the image.
  connect(box, &QCheckBox::clicked, this, [this, field = entry.field](bool on) { SetField(field, on ? 1 : 0); });
  return box;
}

QCheckBox& CConfigPageSensorMorvaDlg::Check(MorvaSensorField field) { return *checks_.at(CheckIndex(field)); }

void CConfigPageSensorMorvaDlg::UpdateFromDocument() {
  const std::uint32_t cfg1 = context_.document.Data().MorvaConfig.Word(chip::kImageCfg1);
  multiplier_->SetValue(MorvaSensorValue(cfg1, MorvaSensorField::Mult), false);
  const unsigned gain = MorvaSensorValue(cfg1, MorvaSensorField::Gain);
  // A gain code past the end of the name list shows no entry (-1) rather than a wrong one.
  gain_->setCurrentIndex(gain < chip::kMorvaGainNames.size() ? static_cast<int>(gain) : -1);
  for (MorvaSensorField field : {MorvaSensorField::DisPgc, MorvaSensorField::SInv, MorvaSensorField::CInv,
                                 MorvaSensorField::RInv, MorvaSensorField::CompensationOff}) {
    Check(field).setChecked(MorvaSensorValue(cfg1, field) != 0);
  }
  actions_->UpdateEnabling();
  UpdateEnabling();
}

// Only the CFG1 word is rewritten, through WithMorvaSensorValue. The document counts as modified
// only when that word actually changes, unless alwaysModified is set, so a click that leaves a bit
// as it was marks nothing.
void CConfigPageSensorMorvaDlg::SetField(MorvaSensorField field, unsigned value, bool alwaysModified) {
  chip::ChipConfigImage& image = context_.document.Data().MorvaConfig;
  const std::uint32_t before = image.Word(chip::kImageCfg1);
  const std::uint32_t after = WithMorvaSensorValue(before, field, value);
  image.SetWord(chip::kImageCfg1, after);
  if (alwaysModified || after != before) context_.document.SetModifiedFlag();
}

// Resetting and calibrating need a free chip; storing also needs data that the last poll reported
// as ready.
void CConfigPageSensorMorvaDlg::UpdateEnabling() {
  const ChipAccess access = actions_->Access();
  reset_->setEnabled(access.Free());
  calibration_->setEnabled(access.Free());
  store_->setEnabled(access.Free() && dataReady_);
}

bool CConfigPageSensorMorvaDlg::Polling() const { return isVisible() && actions_->Access().Free(); }

void CConfigPageSensorMorvaDlg::UpdateTemperature() {
  // Not ready clears both labels. Ready but not polling (page hidden or chip busy) keeps the last
  // readings.
  if (!actions_->Access().Ready()) {
    current_->setText(kNoTemperature);
    highest_->setText(kNoTemperature);
    return;
  }
  if (!Polling()) return;
  // Shared between both callbacks. A failed read leaves it empty, so the labels keep their
  // previous text.
  auto word = std::make_shared<std::optional<std::uint32_t>>();
  CTalqModell& model = context_.model;
  polls_.Run(
      this,
      [&model, word](const CChipChannel::Progress&) {
        std::uint32_t read = 0;
        if (model.ReadRegister32(kChannel, chip::reg::kTemp, read) == d2xx::kOk) *word = read;
      },
      [this, word] {
        if (!*word) return;
        current_->setText(CurrentTemperatureText(**word));
        highest_->setText(HighestTemperatureText(**word));
      });
}

// Without a ready chip the store button is disabled through dataReady_ and the LED is switched
// off.
void CConfigPageSensorMorvaDlg::UpdateCalibrationState() {
  if (!actions_->Access().Ready()) {
    dataReady_ = false;
    led_->SetState(kLedOff);
    UpdateEnabling();
    return;
  }
  if (!Polling()) return;
  struct Words {
    std::optional<std::uint32_t> cfg1;
    std::optional<std::uint32_t> calStat;
  };
  auto words = std::make_shared<Words>();
  CTalqModell& model = context_.model;
  polls_.Run(
      this,
      [&model, words](const CChipChannel::Progress&) {
        std::uint32_t read = 0;
        // A failed CFG1 read skips CalStat, because the LED state needs both words.
        if (model.ReadRegister32(kChannel, chip::reg::kCfg1, read) != d2xx::kOk) return;
        words->cfg1 = read;
        if (model.ReadRegister32(kChannel, chip::reg::kCalStat, read) == d2xx::kOk) words->calStat = read;
      },
      [this, words] {
        // With CFG1 but without CalStat only the button text follows the chip; the LED and
        // dataReady_ keep their last state.
        if (!words->cfg1) return;
        calibrationRunning_ = CalibrationRunning(*words->cfg1);
        calibration_->setText(StringTableText(calibrationRunning_ ? ids::kStopCalibration : ids::kStartCalibration));
        if (!words->calStat) return;
        dataReady_ = CalibrationDataReady(*words->calStat);
        led_->SetState(CalibrationLedState(*words->cfg1, *words->calStat));
        UpdateEnabling();
      });
}

// Needs only a ready chip, not a free one; the shared status starts at kOk and carries the
// command's result to the second callback. On failure, the message joins the string-table text
// with the model's error text for the channel.
void CConfigPageSensorMorvaDlg::RunCommand(std::function<d2xx::Status(CTalqModell&)> command, unsigned failureText,
                                           std::function<void()> succeeded) {
  if (!actions_->Access().Ready()) return;
  auto status = std::make_shared<d2xx::Status>(d2xx::kOk);
  CTalqModell& model = context_.model;
  channel_.Run(
      this, [&model, command = std::move(command), status](const auto&) { *status = command(model); },
      [this, status, failureText, succeeded = std::move(succeeded)] {
        if (*status == d2xx::kOk) {
          if (succeeded) succeeded();
          return;
        }
        ShowConfigMessage(context_, this, QMessageBox::Critical,
                          StringTableText(failureText) + QLatin1Char('\n') +
                              QString::fromStdString(context_.model.ErrorText(kChannel, *status)));
      });
}

void CConfigPageSensorMorvaDlg::ToggleCalibration() {
  // The command reads CFG1 from the chip again just before writing, so CalRunByte builds on the
  // chip's current bits rather than on the last poll.
  const bool run = !calibrationRunning_;  // what the button's text names
  RunCommand(
      [run](CTalqModell& model) {
        std::uint32_t cfg1 = 0;
        const d2xx::Status status = model.ReadRegister32(kChannel, chip::reg::kCfg1, cfg1);
        if (status != d2xx::kOk) return status;
        return model.WriteRegister8(kChannel, chip::kCalRunToggleAddress, chip::CalRunByte(cfg1, run));
      },
      ids::kCalibrationCommandFailed, [this] { UpdateCalibrationState(); });
}

void CConfigPageSensorMorvaDlg::StoreCalibration() {
  RunCommand(
      [](CTalqModell& model) {
        // Nothing is re-read afterwards; the next calibration poll updates dataReady_ and the LED.
        return model.WriteRegister8(kChannel, chip::reg::kEeStore, chip::kEeStoreCalibration);
      },
      ids::kStoreCalibrationFailed);
}

void CConfigPageSensorMorvaDlg::ResetHighestTemperature() {
  RunCommand([](CTalqModell& model) { return model.WriteRegister16(kChannel, chip::reg::kTempMax, chip::kTempMaxReset); },
             ids::kRegisterWriteFailed, [this] { UpdateTemperature(); });
}

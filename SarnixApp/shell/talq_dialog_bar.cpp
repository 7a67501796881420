/*
 * Builds the bar from three group boxes: the chip command buttons of channel 0, those of channel
 * 1, and the measurement group with the interval field and the Start/Stop button. The buttons do
 * not act on the device themselves but emit ChipCommand or DeviceStatusChanged. Measuring is
 * switched in the shared AcquisitionState. While it runs, measured_ and reading_ record which
 * channels are measurable, and FollowMeasuredChannels, fed by OnUpdate and OnSampleReadChanged,
 * stops measuring when no channel is left or reports a lost one. UpdateEnabling ties each button
 * to whether its channel is open with an identified chip.
 */
#include "SarnixApp/shell/talq_dialog_bar.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include "SarnixApp/acquisition/document_ex.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/res/pictures.h"
#include "SarnixApp/res/string_table.h"

namespace {

// One command button: its label, the command code sent with ChipCommand, and the string-table id
// of its tool tip.
struct CommandButtonEntry {
  const char* text;
  quint8 command;
  unsigned toolTip;
};

// Indexed by button position within a channel's group; both channels use the same three entries.
constexpr std::array<CommandButtonEntry, CTalqDialogBar::kCommandsPerChannel> kCommandButtons = {{
    {"ResCnt", chip::kCmdResCnt, ids::kResetCountValue},
    {"ResCtrl", chip::kCmdResCtl, ids::kResetController},
    {"ClrZ", chip::kCmdClrZ, ids::kClearReferencePoint},
}};

// Indexed by channel, 0 or 1; at() throws for any other value.
constexpr std::array<const char*, 2> kCommandGroupTitles = {"Taliq - Commands", "Morva Module - Commands"};

// The bar's own face with its weight set, so it does not take the bold of a group box around it.
QFont NormalFont(const QFont& base) {
  QFont font(base);
  font.setBold(false);
  return font;
}

// The program's bold face at a pixel height.
QFont BoldFont(const QFont& base, int pixelHeight) {
  QFont font(base);
  font.setBold(true);
  font.setPixelSize(pixelHeight);
  return font;
}

void CompactLayout(QHBoxLayout& layout) {
  layout.setContentsMargins(6, 4, 6, 4);
  layout.setSpacing(4);
}

}  // namespace

CTalqDialogBar::CTalqDialogBar(CTalqModell& model, AcquisitionState& state, SettingsBlock& settings, QWidget* parent)
    : QWidget(parent),
      model_(model),
      state_(state),
      settings_(settings),
      groupFont_(BoldFont(font(), 13)),
      textFont_(NormalFont(font())) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 0, 2, 2);
  layout->setSpacing(4);
  layout->addWidget(CreateCommandGroup(0));
  layout->addWidget(CreateCommandGroup(1));
  layout->addWidget(CreateMeasurementGroup());
  layout->addStretch(1);
  // Called last, once every button exists, because it reaches all of commands_ and startStop_.
  UpdateEnabling();
}

QWidget* CTalqDialogBar::CreateCommandGroup(int channel) {
  auto* group = new QGroupBox(QString::fromLatin1(kCommandGroupTitles.at(channel)), this);
  group->setFont(groupFont_);
  auto* layout = new QHBoxLayout(group);
  CompactLayout(*layout);
  // All three as wide as the widest text, and no wider: the bar fits the default window width.
  const QFontMetrics metrics(textFont_);
  // If "ResCtrl" measures 48 pixels and the average character is 6, every button is 48 + 2 * 6 =
  // 60 pixels wide.
  const int buttonWidth = metrics.horizontalAdvance(QStringLiteral("ResCtrl")) + 2 * metrics.averageCharWidth();
  for (int index = 0; index < kCommandsPerChannel; ++index) {
    const CommandButtonEntry& button = kCommandButtons[index];
    auto* widget = new QPushButton(QString::fromLatin1(button.text), group);
    widget->setFont(textFont_);
    widget->setFixedWidth(buttonWidth);
    widget->setToolTip(StringTableText(button.toolTip));
    // A unique name per button, such as "command1_2" for the third button of channel 1.
    widget->setObjectName(QStringLiteral("command%1_%2").arg(channel).arg(index));
    connect(widget, &QPushButton::clicked, this,
            [this, channel, command = button.command] { emit ChipCommand(channel, command); });
    commands_[channel][index] = widget;
    layout->addWidget(widget);
  }
  return group;
}

QWidget* CTalqDialogBar::CreateMeasurementGroup() {
  auto* group = new QGroupBox(QStringLiteral("Measurement"), this);
  group->setFont(groupFont_);
  auto* layout = new QHBoxLayout(group);
  CompactLayout(*layout);

  auto* label = new QLabel(QStringLiteral("Interval:"), group);
  label->setFont(textFont_);
  interval_ = new CEditReplace(group);
  interval_->setFont(textFont_);
  interval_->SetMode(kModeDecimal, true);
  interval_->SetMinimum(static_cast<quint32>(kTimerMeasurementRange.minimum));
  interval_->SetMaximum(static_cast<quint32>(kTimerMeasurementRange.maximum));
  interval_->SetLimitText(4);
  interval_->SetValue(static_cast<quint32>(settings_.TimerMeasurement), false);
  // Wide enough for five zeros plus 12 pixels, one digit more than the four the field accepts.
  interval_->setMaximumWidth(interval_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
  label->setBuddy(interval_);
  auto* unit = new QLabel(QStringLiteral("ms"), group);
  unit->setFont(textFont_);

  startStop_ = new QPushButton(group);
  startStop_->setObjectName(QStringLiteral("startStop"));
  startStop_->setFont(BoldFont(font(), 16));
  startStop_->setIconSize(QSize(20, 20));
  startStop_->setMinimumWidth(startStop_->fontMetrics().horizontalAdvance(QStringLiteral("Start")) + 40);
  // Sets the first text and icon: shownMeasuring_ is still -1, so the check inside never returns
  // early here.
  ShowMeasurementState();

  layout->addWidget(label);
  layout->addWidget(interval_);
  layout->addWidget(unit);
  layout->addSpacing(4);
  layout->addWidget(startStop_);

  // A new interval restarts the recording: it is taken once its entry is finished, not per digit.
  connect(interval_, &QLineEdit::editingFinished, this, &CTalqDialogBar::OnIntervalChanged);
  connect(startStop_, &QPushButton::clicked, this, &CTalqDialogBar::ToggleMeasurement);
  return group;
}

void CTalqDialogBar::ToggleMeasurement() {
  // The document learns of the switch only through DeviceStatusChanged below.
  state_.MeasurementActive = state_.MeasurementActive ? 0 : 1;
  // Each switch assumes both channels read again and sets measured_ to what is measurable now, so
  // a channel missing at the start is never reported as lost.
  reading_ = {true, true};
  measured_ = {Measurable(0), Measurable(1)};
  ShowMeasurementState();
  emit DeviceStatusChanged();
}

void CTalqDialogBar::ShowMeasurementState() {
  const bool measuring = state_.MeasurementActive != 0;
  // Called on every status broadcast: the icon is loaded again only for a new state.
  if (shownMeasuring_ == static_cast<int>(measuring)) return;
  shownMeasuring_ = measuring;
  startStop_->setText(StringTableText(measuring ? ids::kStop : ids::kStart));
  startStop_->setIcon(ProgramIcon(measuring ? QStringLiteral("stop") : QStringLiteral("start")));
}

void CTalqDialogBar::OnIntervalChanged() {
  const int interval = static_cast<int>(interval_->GetValue());
  // An unchanged value does nothing, so leaving the field without editing neither asks nor
  // restarts.
  if (interval == settings_.TimerMeasurement) return;
  if (state_.MeasurementActive && askNewRecording_ && !askNewRecording_()) {
    interval_->SetValue(static_cast<quint32>(settings_.TimerMeasurement), false);  // No: the recording stays
    return;
  }
  settings_.TimerMeasurement = interval;
  emit DeviceStatusChanged();
}

bool CTalqDialogBar::ChipReady(int channel) const {
  // Identified means the chip type is non-zero.
  return model_.IsDeviceOpen(channel) && state_.ChipType[channel] != 0;
}

QString CTalqDialogBar::LostReason(int channel) const {
  const QString name = channel == 0 ? QStringLiteral("A") : QStringLiteral("B");
  // Checked in order: a closed adapter first, then a recorded read failure, then a chip no longer
  // identified.
  if (!model_.IsDeviceOpen(channel)) return QStringLiteral("The adapter was closed: it was unplugged or stopped answering.");
  if (const d2xx::Status failure = state_.ReadFailure[channel]; failure != d2xx::kOk) {
    return QStringLiteral("Reading channel %1 failed: %2").arg(name, QString::fromStdString(model_.ErrorText(channel, failure)));
  }
  return QStringLiteral("The chip on channel %1 is no longer identified.").arg(name);
}

// Each channel with an identified chip is measured; measuring ends with the last of them.
void CTalqDialogBar::FollowMeasuredChannels() {
  const std::array<bool, 2> ready = {Measurable(0), Measurable(1)};
  // The first channel, 0 before 1, that was measured last time and is not measurable now, or -1.
  // Example: measured_ {true, true} and ready {true, false} give 1; when both drop at once only 0
  // is named.
  const int lost = measured_[0] && !ready[0] ? 0 : measured_[1] && !ready[1] ? 1 : -1;
  measured_ = ready;
  if (!ready[0] && !ready[1]) {
    // When neither channel was lost this time, channel 0's reason is given.
    const QString why = LostReason(lost < 0 ? 0 : lost);
    // Switches measuring off, because both callers reach here only while it is active.
    ToggleMeasurement();
    emit MeasuringStopped(why);
  } else if (lost >= 0) {
    // The channel named as going on is the other one: 'B' when 0 was lost, 'A' when 1 was.
    emit ChannelLost(LostReason(lost) + QStringLiteral(" Channel %1 goes on measuring.").arg(lost == 0 ? 'B' : 'A'));
  }
}

void CTalqDialogBar::OnSampleReadChanged(int channel, bool works) {
  // at() throws for a channel other than 0 or 1. The flag is kept while not measuring as well, but
  // each ToggleMeasurement resets both to true.
  reading_.at(static_cast<std::size_t>(channel)) = works;
  if (!state_.MeasurementActive) return;
  FollowMeasuredChannels();
  ShowMeasurementState();
  UpdateEnabling();
}

void CTalqDialogBar::OnUpdate(int hint) {
  // Only device-status hints are checked for lost channels here; failing reads come in through
  // OnSampleReadChanged.
  if (hint == kHintDeviceStatus && state_.MeasurementActive) FollowMeasuredChannels();
  // The document may have ended measuring itself (a failed recording).
  ShowMeasurementState();
  UpdateEnabling();
}

void CTalqDialogBar::UpdateEnabling() {
  for (int channel : {0, 1}) {
    // A channel's three buttons are enabled together, only while ChipReady holds for it.
    for (QPushButton* button : commands_[channel]) button->setEnabled(ChipReady(channel));
  }
  startStop_->setEnabled(AnyChipReady());
  // A greyed Start says why.
  startStop_->setToolTip(AnyChipReady() ? QString()
                                        : QStringLiteral("Measuring needs an identified chip on channel A or B."));
}

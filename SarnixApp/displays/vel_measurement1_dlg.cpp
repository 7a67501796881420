#include "SarnixApp/displays/vel_measurement1_dlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "SarnixApp/controls/dialog_fonts.h"
#include "SarnixApp/controls/group_line.h"
#include "SarnixApp/controls/static_grafik_invalidate.h"
#include "SarnixApp/res/string_table.h"

namespace {

constexpr int kUnitPixels = 14;
constexpr int kUnitWeight = QFont::Black;  // the heaviest face
constexpr int kLedSpacing = 4;

// Tool tips break lines at "\n"; the string table's texts end their lines with "\r\n".
QString ToolTip(unsigned id) { return StringTableText(id).replace(QLatin1String("\r\n"), QLatin1String("\n")); }

}  // namespace

CVelMeasurement1Dlg::CVelMeasurement1Dlg(MeasurementSources sources, QWidget* parent)
    : CDialogEx(parent), sources_(std::move(sources)) {
  setWindowFlags(Qt::Widget);  // lives inside its bar
  // Opaque, so that a new value repaints this dialog alone and not the bar behind it.
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(CreateDisplayRow());
  layout->addWidget(CreateChoiceRow());
  layout->addWidget(CreateLedGroups());
  layout->addStretch(1);

  display_.SetText({}, true);
  display_.SetState(true, false, true, false, false);
  display_.Invalidate();
  SetChannel(0);
}

QWidget* CVelMeasurement1Dlg::CreateDisplayRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  displayArea_ = new CStaticGrafikInvalidate(row);
  displayArea_->setObjectName(QStringLiteral("display"));
  displayArea_->SetAspectRatio(CLCDValueGrafik::kDesignWidth / CLCDValueGrafik::kDesignHeight);
  displayArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  displayArea_->setMinimumSize(static_cast<int>(CLCDValueGrafik::kDesignWidth * 0.75),
                               static_cast<int>(CLCDValueGrafik::kDesignHeight * 0.75));
  displayArea_->SetPaintHandler([this](QPainter& painter) { display_.Paint(painter); });
  connect(displayArea_, &CStaticGrafikInvalidate::GrafikUpdateAndInvalidate, this, [this](const QRect& rect) {
    display_.SetTarget(displayArea_, rect);
    display_.Invalidate();
  });
  unit_ = new QLabel(QStringLiteral("Inc"), row);
  unit_->setObjectName(QStringLiteral("unit"));
  unit_->setFont(TahomaFont(kUnitPixels, kUnitWeight));
  unit_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  layout->addWidget(displayArea_, 1);
  layout->addWidget(unit_, 0, Qt::AlignBottom);
  return row;
}

QWidget* CVelMeasurement1Dlg::CreateChoiceRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  measValue_ = new QRadioButton(QStringLiteral("Meas. value"), row);
  countValue_ = new QRadioButton(QStringLiteral("Count value"), row);
  auto* choice = new QButtonGroup(row);
  choice->addButton(measValue_);
  choice->addButton(countValue_);
  layout->addWidget(new QLabel(QStringLiteral("Display:"), row));
  layout->addWidget(measValue_);
  layout->addWidget(countValue_);
  layout->addStretch(1);
  // Only a click stores the choice; SetChannel sets the buttons without storing.
  connect(measValue_, &QRadioButton::clicked, this, [this] { OnValueChoice(true); });
  connect(countValue_, &QRadioButton::clicked, this, [this] { OnValueChoice(false); });
  return row;
}

CGroupLine* CVelMeasurement1Dlg::CreateCaption(const QString& text, QWidget* parent) {
  auto* caption = new CGroupLine(text, parent);
  caption->setFont(CaptionFont());
  return caption;
}

QWidget* CVelMeasurement1Dlg::CreateLedRow(std::size_t led, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kLedSpacing);
  leds_[led] = new CStatusLED(row);
  ledLabels_[led] = new QLabel(row);
  layout->addWidget(leds_[led]);
  layout->addWidget(ledLabels_[led], 1);
  ledRows_[led] = row;
  return row;
}

QWidget* CVelMeasurement1Dlg::CreateLedGroups() {
  auto* groups = new QWidget(this);
  auto* layout = new QGridLayout(groups);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(12);
  layout->setVerticalSpacing(2);

  auto* error = new QWidget(groups);
  auto* errorLayout = new QGridLayout(error);
  errorLayout->setContentsMargins(0, 0, 0, 0);
  errorLayout->setVerticalSpacing(2);
  errorLayout->addWidget(CreateCaption(QStringLiteral("Error"), error), 0, 0, 1, 2);

  triggerGroup_ = new QWidget(groups);
  auto* triggerLayout = new QVBoxLayout(triggerGroup_);
  triggerLayout->setContentsMargins(0, 0, 0, 0);
  triggerLayout->setSpacing(2);
  triggerLayout->addWidget(CreateCaption(QStringLiteral("Trigger"), triggerGroup_));

  auto* reference = new QWidget(groups);
  auto* referenceLayout = new QVBoxLayout(reference);
  referenceLayout->setContentsMargins(0, 0, 0, 0);
  referenceLayout->setSpacing(2);
  referenceLayout->addWidget(CreateCaption(QStringLiteral("Reference"), reference));

  std::array<int, 2> errorRows = {1, 1};
  for (std::size_t led = 0; led < kStatusLeds.size(); ++led) {
    switch (kStatusLeds[led].Group) {
      case LedGroup::ErrorLeft:
        errorLayout->addWidget(CreateLedRow(led, error), errorRows[0]++, 0);
        break;
      case LedGroup::ErrorRight:
        errorLayout->addWidget(CreateLedRow(led, error), errorRows[1]++, 1);
        break;
      case LedGroup::Trigger:
        triggerLayout->addWidget(CreateLedRow(led, triggerGroup_));
        break;
      case LedGroup::Reference:
        referenceLayout->addWidget(CreateLedRow(led, reference));
        break;
    }
  }
  errorLayout->setRowStretch(errorRows[0], 1);
  triggerLayout->addStretch(1);
  referenceLayout->addStretch(1);

  layout->addWidget(error, 0, 0, 2, 1);
  layout->addWidget(triggerGroup_, 0, 1);
  layout->addWidget(reference, 1, 1);
  layout->setColumnStretch(0, 2);
  layout->setColumnStretch(1, 1);
  return groups;
}

void CVelMeasurement1Dlg::SetChannel(int channel) {
  channel_ = channel;
  measValue_->setEnabled(channel == 0);
  (channel == 0 && sources_.Settings.ShowValueMVAL ? measValue_ : countValue_)->setChecked(true);
  for (std::size_t led = 0; led < kStatusLeds.size(); ++led) {
    const StatusLedInfo& info = kStatusLeds[led];
    const std::string_view name = StatusLedName(info, channel);
    const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    ledLabels_[led]->setText(text);
    leds_[led]->setObjectName(text);
    leds_[led]->setToolTip(ToolTip(info.ToolTip.at(channel)));
    ledRows_[led]->setVisible(info.Meaning.at(channel) != BitMeaning::Absent);
  }
  triggerGroup_->setVisible(channel == 0);
  UpdateValueFormat();
}

void CVelMeasurement1Dlg::OnValueChoice(bool measValue) {
  sources_.Settings.ShowValueMVAL = measValue ? 1 : 0;
  UpdateValueFormat();
}

void CVelMeasurement1Dlg::UpdateValueFormat() {
  const SettingsBlock& settings = sources_.Settings;
  const bool measValue = measValue_->isChecked();
  format_ =
      measValue ? MeasuredValueFormat::ForMeasValue(settings.DisplayResolution) : MeasuredValueFormat::ForCountValue();
  unit_->setText(measValue ? QString::fromStdString(settings.DisplayUnit) : StringTableText(ids::kDisplayUnit));
  // A value already shown follows the new choice, so it never stands beside another value's unit.
  if (valueShown_) ShowValue();
}

void CVelMeasurement1Dlg::OnDocUpdate(CDocUpdateTarget*, int hint, void*) {
  switch (hint) {
    case kHintSoftwareSettings:
      UpdateValueFormat();
      break;
    case kHintDeviceStatus:
      ShowStatus();
      break;
    case kHintNewValues:
      record_ = sources_.LastRecord(channel_);
      if (sources_.ChipReady(channel_)) ShowValue();
      break;
    default:
      break;
  }
}

void CVelMeasurement1Dlg::ShowValue() {
  const bool measValue = measValue_->isChecked();
  const double value =
      measValue ? record_.Value(kMeasValue) * sources_.Settings.DisplayScale : record_.Value(kCountValue);
  if (const std::optional<QString> text = format_.Text(value)) {
    display_.SetText(*text);
  } else {
    display_.SetOverflow(value < 0);
  }
  valueShown_ = true;
  display_.InvalidateIfChanged();
}

void CVelMeasurement1Dlg::ShowStatus() {
  if (!sources_.ChipReady(channel_)) {
    Blank();
    return;
  }
  if (!sources_.State.MeasurementActive) return;
  ShowLights(LightsOfStatusWord(channel_, sources_.State.StatusWord.at(channel_)));
}

void CVelMeasurement1Dlg::Blank() {
  valueShown_ = false;
  display_.SetText({}, true);
  ShowLights({});
}

void CVelMeasurement1Dlg::ShowLights(const StatusLights& lights) {
  for (std::size_t led = 0; led < leds_.size(); ++led) leds_[led]->SetState(lights.Leds[led]);
  display_.SetState(true, lights.ErrorLamp, true, lights.ReferenceLamp, false);
  display_.InvalidateIfChanged();
}

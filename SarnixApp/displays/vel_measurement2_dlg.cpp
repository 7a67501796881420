#include "SarnixApp/displays/vel_measurement2_dlg.h"

#include <QGridLayout>
#include <cmath>

#include "SarnixApp/controls/dialog_fonts.h"
#include "SarnixApp/controls/number_label.h"
#include "SarnixApp/displays/sensor_levels.h"
#include "SarnixApp/shell/decimal_point.h"
#include "SarnixApp/shell/string_ex.h"

namespace {

struct RowText {
  const char* label;
  const char* unit;  // null: the row shows no value
};

constexpr std::array<RowText, CVelMeasurement2Dlg::kRowCount> kRows = {{
    {"Gain cosine:", "times"},
    {"Offset cosine:", "mV"},
    {"Gain sine:", "times"},
    {"Offset sine:", "mV"},
    {"Vector:", nullptr},
    {"ADC cosine:", "mV"},
    {"ADC sine:", "mV"},
}};

enum Column { kLabelColumn, kBarColumn, kValueColumn, kUnitColumn };

const QString kWidestValue = QStringLiteral("-1234.567 ");

}  // namespace

CVelMeasurement2Dlg::CVelMeasurement2Dlg(MeasurementSources sources, QWidget* parent)
    : CDialogEx(parent), sources_(std::move(sources)) {
  setWindowFlags(Qt::Widget);  // lives inside its bar
  // Opaque, so that a new value repaints this dialog alone and not the bar behind it.
  setAutoFillBackground(true);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setHorizontalSpacing(8);
  layout->setVerticalSpacing(4);
  const QFont captionFont = CaptionFont();
  auto* status = new QLabel(QStringLiteral("Status"), this);
  auto* measureValue = new QLabel(QStringLiteral("Measure value"), this);
  status->setFont(captionFont);
  measureValue->setFont(captionFont);
  layout->addWidget(status, 0, kBarColumn, Qt::AlignHCenter);
  layout->addWidget(measureValue, 0, kValueColumn, 1, 2, Qt::AlignHCenter);
  for (int row = 0; row < kRowCount; ++row) AddRow(*layout, static_cast<Row>(row));
  layout->setColumnStretch(kBarColumn, 1);
  layout->setRowStretch(kRowCount + 1, 1);
}

void CVelMeasurement2Dlg::AddRow(QGridLayout& layout, Row row) {
  const int line = row + 1;  // below the captions
  layout.addWidget(new QLabel(QString::fromLatin1(kRows[row].label), this), line, kLabelColumn);
  bars_[row] = new CStaticLEDSensorStatus(this);
  layout.addWidget(bars_[row], line, kBarColumn);
  if (kRows[row].unit == nullptr) return;
  values_[row] = new CNumberLabel(this);  // a new text every sampling tick
  values_[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Room for the widest value, so the bars keep their width while values change. A fixed size also
  // spares the dialog a new layout for every new text.
  values_[row]->setFixedSize(values_[row]->fontMetrics().horizontalAdvance(kWidestValue),
                             values_[row]->sizeHint().height());
  layout.addWidget(values_[row], line, kValueColumn);
  layout.addWidget(new QLabel(QString::fromLatin1(kRows[row].unit), this), line, kUnitColumn);
}

void CVelMeasurement2Dlg::OnDocUpdate(CDocUpdateTarget*, int hint, void*) {
  if (hint == kHintNewValues) {
    record_ = sources_.LastRecord(channel_);
    Refresh();
  } else if (hint == kHintDeviceStatus) {
    Refresh();
  }
}

void CVelMeasurement2Dlg::Refresh() {
  if (!sources_.ChipReady(channel_)) {
    for (CStaticLEDSensorStatus* bar : bars_) bar->SetLevel(sensor_level::kDark);
    for (QLabel* value : values_) {
      if (value != nullptr) value->clear();
    }
    return;
  }
  if (!sources_.State.MeasurementActive) return;

  using sensor_level::LevelOf;
  bars_[kGainCosine]->SetLevel(LevelOf(record_.Value(kCosineGain), sensor_level::kGain));
  bars_[kGainSine]->SetLevel(LevelOf(record_.Value(kSineGain), sensor_level::kGain));
  bars_[kOffsetCosine]->SetLevel(LevelOf(record_.Value(kCosineOffset), sensor_level::kOffset));
  bars_[kOffsetSine]->SetLevel(LevelOf(record_.Value(kSineOffset), sensor_level::kOffset));
  bars_[kVector]->SetLevel(
      LevelOf(std::hypot(record_.Value(kCosineAdc), record_.Value(kSineAdc)), sensor_level::kVector));
  ShowValue(kGainCosine, 3, record_.Value(kCosineGain));
  ShowValue(kOffsetCosine, 2, record_.Value(kCosineOffset));
  ShowValue(kGainSine, 3, record_.Value(kSineGain));
  ShowValue(kOffsetSine, 2, record_.Value(kSineOffset));
  ShowAdc(kAdcCosine, kCosineLatchTimer, record_.Value(kCosineAdc));
  ShowAdc(kAdcSine, kSineLatchTimer, record_.Value(kSineAdc));
}

void CVelMeasurement2Dlg::ShowValue(Row row, int decimals, double value) {
  const QString text = LocalizeDecimalPoint(CStringEx::Format("%.*lf ", decimals, value).Text());
  QLabel& label = *values_[row];
  if (label.text() == text) return;
  // A value wider than any before widens its column rather than being cut. A text shorter than the
  // widest value fits: only longer ones are measured.
  if (text.size() >= kWidestValue.size()) {
    const int width = label.fontMetrics().horizontalAdvance(text);
    if (width > label.width()) label.setFixedWidth(width);
  }
  label.setText(text);
}

void CVelMeasurement2Dlg::ShowAdc(Row row, int timer, double value) {
  if (std::fabs(value) > sensor_level::kAdcOverdrive) {
    bars_[row]->SetLevel(sensor_level::kFarHigh);
    timers_.Set(timer, kLatchMilliseconds);
  } else if (!timers_.IsRunning(timer)) {
    bars_[row]->SetLevel(sensor_level::kGood);
  }
  ShowValue(row, 3, value);
}

void CVelMeasurement2Dlg::OnTimer(int id) {
  timers_.Kill(id);
  bars_[id == kCosineLatchTimer ? kAdcCosine : kAdcSine]->SetLevel(sensor_level::kGood);
}

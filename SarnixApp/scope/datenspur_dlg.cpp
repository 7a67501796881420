#include "SarnixApp/scope/datenspur_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "SarnixApp/controls/spin_button.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/scope/datenspur_rules.h"
#include "SarnixApp/scope/online_messung_dlg.h"

namespace {

constexpr int kX = 0;
constexpr int kY = 1;

std::uint32_t ToColorRef(const QColor& colour) {
  return static_cast<std::uint32_t>(colour.red()) | static_cast<std::uint32_t>(colour.green()) << 8 |
         static_cast<std::uint32_t>(colour.blue()) << 16;
}

void SetAttention(QWidget* field, bool attention) {
  QPalette palette = field->parentWidget()->palette();
  // Entry fields paint their Base, drop-down lists their Button.
  if (attention) {
    palette.setColor(QPalette::Base, CDatenspurDlg::kAttention);
    palette.setColor(QPalette::Button, CDatenspurDlg::kAttention);
  }
  field->setPalette(palette);
}

}  // namespace

CDatenspurDlg::CDatenspurDlg(int channel, COnlineMessungDlg& owner)
    : CDialogEx(&owner), channel_(channel), owner_(owner) {
  setWindowFlags(Qt::Widget);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  show_ = new QCheckBox(QStringLiteral("Show"), this);
  layout->addWidget(show_);
  layout->addWidget(CreateAxisRows(kX));
  yRows_ = CreateAxisRows(kY);
  layout->addWidget(yRows_);
  resetTrackPos_ = new QPushButton(QStringLiteral("Reset track position"), this);
  layout->addWidget(resetTrackPos_);

  auto* mode = new QHBoxLayout;
  lines_ = new QRadioButton(QStringLiteral("Lines"), this);
  points_ = new QRadioButton(QStringLiteral("Points"), this);
  auto* modeGroup = new QButtonGroup(this);
  modeGroup->addButton(lines_);
  modeGroup->addButton(points_);
  mode->addWidget(new QLabel(QStringLiteral("Mode:"), this));
  mode->addWidget(lines_);
  mode->addWidget(points_);
  mode->addStretch(1);
  layout->addLayout(mode);
  auto* colours = new QHBoxLayout;
  colour_ = new QPushButton(this);
  colour_->setFixedSize(48, 20);
  colours->addWidget(new QLabel(QStringLiteral("Colors:"), this));
  colours->addWidget(colour_);
  colours->addStretch(1);
  layout->addLayout(colours);
  layout->addStretch(1);

  connect(show_, &QCheckBox::clicked, this, [this](bool checked) {
    if (Track().Show == (checked ? 1 : 0)) return;
    Track().Show = checked ? 1 : 0;
    UpdateXYCircles();
    Changed(true);
  });
  for (QRadioButton* button : {lines_, points_}) {
    connect(button, &QRadioButton::clicked, this, [this] {
      const int drawMode = lines_->isChecked() ? DatenspurSettings::kDrawLines : DatenspurSettings::kDrawPoints;
      if (Track().DrawMode == drawMode) return;
      Track().DrawMode = drawMode;
      Changed(false);
    });
  }
  connect(resetTrackPos_, &QPushButton::clicked, this, [this] {
    if (Track().TrackPos == 0) return;
    Track().TrackPos = 0;
    owner_.ShowTrackPosition();
    Changed(true);
  });
  connect(colour_, &QPushButton::clicked, this, [this] {
    const QColor chosen = QColorDialog::getColor(COnlineMessungGrafik::TrackColour(Track().Colour), this);
    if (chosen.isValid()) ChooseColour(chosen);
  });
}

QWidget* CDatenspurDlg::CreateAxisRows(int axis) {
  auto* rows = new QWidget(this);
  auto* grid = new QGridLayout(rows);
  grid->setContentsMargins(0, 0, 0, 0);
  Axis& controls = axes_.at(static_cast<std::size_t>(axis));
  const bool y = axis == kY;
  controls.ValueLabel = new QLabel(y ? QStringLiteral("Value Y:") : StringTableText(ids::kValue), rows);
  controls.Value = new QComboBox(rows);
  for (const _STRUCT_WERTE_XY& entry : owner_.Source().Catalogue()) {
    controls.Value->addItem(QString::fromStdString(entry.Name), entry.Index);
  }
  controls.MinLabel = new QLabel(y ? QStringLiteral("Minimum Y:") : StringTableText(ids::kMinimum), rows);
  controls.Min = new QLineEdit(rows);
  controls.MinSpin = new CSpinButton(rows);
  controls.MaxLabel = new QLabel(y ? QStringLiteral("Maximum Y:") : StringTableText(ids::kMaximum), rows);
  controls.Max = new QLineEdit(rows);
  controls.MaxSpin = new CSpinButton(rows);
  controls.AutoSet = new QPushButton(QStringLiteral("Auto\nset"), rows);
  const QString suffix = y ? QStringLiteral("Y") : QStringLiteral("X");
  controls.Value->setObjectName(QStringLiteral("value") + suffix);
  controls.Min->setObjectName(QStringLiteral("min") + suffix);
  controls.Max->setObjectName(QStringLiteral("max") + suffix);
  // Both axes' labels as wide as the widest text of either graph mode: the fields line up and
  // switching the mode cuts no text.
  const int labelWidth = controls.MinLabel->fontMetrics().horizontalAdvance(QStringLiteral("Maximum Y:")) + 2;
  for (QLabel* label : {controls.ValueLabel, controls.MinLabel, controls.MaxLabel}) label->setMinimumWidth(labelWidth);
  grid->addWidget(controls.ValueLabel, 0, 0);
  grid->addWidget(controls.Value, 0, 1, 1, 3);
  grid->addWidget(controls.MinLabel, 1, 0);
  grid->addWidget(controls.Min, 1, 1);
  grid->addWidget(controls.MinSpin, 1, 2);
  grid->addWidget(controls.MaxLabel, 2, 0);
  grid->addWidget(controls.Max, 2, 1);
  grid->addWidget(controls.MaxSpin, 2, 2);
  grid->addWidget(controls.AutoSet, 1, 3, 2, 1);
  grid->setColumnStretch(1, 1);

  connect(controls.Value, &QComboBox::activated, this, [this, axis] { OnValueChosen(axis); });
  connect(controls.Min, &QLineEdit::textEdited, this, [this, axis] { ApplyRangeTexts(axis); });
  connect(controls.Max, &QLineEdit::textEdited, this, [this, axis] { ApplyRangeTexts(axis); });
  connect(controls.MinSpin, &CSpinButton::Stepped, this, [this, axis](int delta) { OnSpin(axis, false, delta); });
  connect(controls.MaxSpin, &CSpinButton::Stepped, this, [this, axis](int delta) { OnSpin(axis, true, delta); });
  connect(controls.AutoSet, &QPushButton::clicked, this, [this, axis] { AutoSet(axis); });
  return rows;
}

OsziChannelSettings& CDatenspurDlg::Settings() { return owner_.Source().Settings(); }

bool CDatenspurDlg::TimeGraph() { return Settings().GraphMode == OsziChannelSettings::kTimeGraph; }

DatenspurSettings& CDatenspurDlg::Track() {
  return Settings().Tracks.at(static_cast<std::size_t>(Settings().GraphMode)).at(static_cast<std::size_t>(owner_.CurrentTrack()));
}

void CDatenspurDlg::Changed(bool force) {
  owner_.Refresh(force);
  owner_.MarkModified();
}

void CDatenspurDlg::LoadTrack() {
  const DatenspurSettings& track = Track();
  show_->setChecked(track.Show != 0);
  (track.DrawMode == DatenspurSettings::kDrawLines ? lines_ : points_)->setChecked(true);
  axes_[kX].Value->setCurrentIndex(axes_[kX].Value->findData(track.ValueX));
  axes_[kY].Value->setCurrentIndex(axes_[kY].Value->findData(track.ValueY));
  for (int axis : {kX, kY}) {
    ShowRange(axis);
    ApplyRangeTexts(axis, false);  // the texts show what is stored: only marks fields
  }
  colour_->setStyleSheet(QStringLiteral("background-color: %1").arg(COnlineMessungGrafik::TrackColour(track.Colour).name()));
  owner_.ShowTrackPosition();
  UpdateLayout();
}

void CDatenspurDlg::ShowRange(int axis) {
  const DatenspurSettings& track = Track();
  Axis& controls = axes_.at(static_cast<std::size_t>(axis));
  controls.Min->setText(FormatRangeValue(axis == kX ? track.MinX : track.MinY));
  controls.Max->setText(FormatRangeValue(axis == kX ? track.MaxX : track.MaxY));
}

void CDatenspurDlg::UpdateLayout() {
  const DatenspurSettings& track = Track();
  const bool time = TimeGraph();
  Axis& x = axes_[kX];
  x.ValueLabel->setText(StringTableText(time ? ids::kValue : ids::kValueX));
  x.MinLabel->setText(StringTableText(time ? ids::kMinimum : ids::kMinimumX));
  x.MaxLabel->setText(StringTableText(time ? ids::kMaximum : ids::kMaximumX));
  yRows_->setVisible(!time);
  resetTrackPos_->setVisible(time);
  const bool complete = track.ValueX != DatenspurSettings::kNoSelection &&
                        (time || track.ValueY != DatenspurSettings::kNoSelection);
  if (!complete) show_->setChecked(false);
  show_->setEnabled(complete);
  for (int axis : {kX, kY}) {
    Axis& controls = axes_.at(static_cast<std::size_t>(axis));
    const int listPos = axis == kX ? track.ListPosX : track.ListPosY;
    // The catalogue answers a position outside it with its first entry, fixed or not.
    const bool editable = time || owner_.Source().Catalogue().GetAt(listPos).FixedRange == 0;
    for (QWidget* control : {static_cast<QWidget*>(controls.Min), static_cast<QWidget*>(controls.Max),
                             static_cast<QWidget*>(controls.MinSpin), static_cast<QWidget*>(controls.MaxSpin)}) {
      control->setEnabled(editable);
    }
    controls.AutoSet->setEnabled(editable && complete);
  }
  UpdateColours();
}

void CDatenspurDlg::UpdateXYCircles() {
  Settings().XYCircles = WantsXYCircles(Settings(), owner_.Source().Catalogue()) ? 1 : 0;
}

void CDatenspurDlg::OnValueChosen(int axis) {
  Axis& controls = axes_.at(static_cast<std::size_t>(axis));
  DatenspurSettings& track = Track();
  const int selection = controls.Value->currentIndex();
  int& listPos = axis == kX ? track.ListPosX : track.ListPosY;
  if (selection == listPos) return;
  (axis == kX ? track.ValueX : track.ValueY) = controls.Value->itemData(selection).toInt();
  listPos = selection;
  UpdateXYCircles();
  UpdateLayout();
  Changed(true);
  const _STRUCT_WERTE_XY& entry = owner_.Source().Catalogue().GetAt(selection);
  if (!TimeGraph() && entry.FixedRange != 0) {
    controls.Min->setText(QString::asprintf("%d", entry.Min));
    controls.Max->setText(QString::asprintf("%d", entry.Max));
    ApplyRangeTexts(axis);
  }
}

void CDatenspurDlg::ApplyRangeTexts(int axis, bool store) {
  Axis& controls = axes_.at(static_cast<std::size_t>(axis));
  DatenspurSettings& track = Track();
  double& min = axis == kX ? track.MinX : track.MinY;
  double& max = axis == kX ? track.MaxX : track.MaxY;
  const RangeEdit edit = ::ApplyRangeTexts(controls.Min->text(), controls.Max->text(), min, max);
  if (store && edit.Changed) {
    min = edit.Min;
    max = edit.Max;
    Changed(true);
  }
  controls.MinAttention = edit.MinAttention;
  controls.MaxAttention = edit.MaxAttention;
  UpdateColours();
}

void CDatenspurDlg::OnSpin(int axis, bool maximum, int delta) {
  Axis& controls = axes_.at(static_cast<std::size_t>(axis));
  const DatenspurSettings& track = Track();
  const double min = axis == kX ? track.MinX : track.MinY;
  const double max = axis == kX ? track.MaxX : track.MaxY;
  if (maximum) {
    controls.Max->setText(FormatRangeValue(SpinMaximum(min, max, delta)));
  } else {
    controls.Min->setText(FormatRangeValue(SpinMinimum(min, max, delta)));
  }
  ApplyRangeTexts(axis);
}

void CDatenspurDlg::AutoSet(int axis) {
  const DatenspurSettings& track = Track();
  const int value = axis == kX ? track.ValueX : track.ValueY;
  std::vector<_STRUCT_WERTE_CALC> records = owner_.Source().AutoSetRecords();
  const auto perScreen = static_cast<std::size_t>(std::max(0, RecordsPerScreen(Settings())));
  if (records.size() > perScreen) records.resize(perScreen);
  const auto range = AutoSetRange(records, value, TimeGraph());
  if (!range) return;
  Axis& controls = axes_.at(static_cast<std::size_t>(axis));
  controls.Min->setText(FormatRangeValue(range->first));
  controls.Max->setText(FormatRangeValue(range->second));
  ApplyRangeTexts(axis);
}

void CDatenspurDlg::ChooseColour(const QColor& colour) {
  const std::uint32_t value = ToColorRef(colour);
  colour_->setStyleSheet(QStringLiteral("background-color: %1").arg(colour.name()));
  if (Track().Colour == value) return;
  Track().Colour = value;
  Changed(false);
}

void CDatenspurDlg::UpdateColours() {
  const DatenspurSettings& track = Track();
  SetAttention(axes_[kX].Value, track.ValueX == DatenspurSettings::kNoSelection);
  SetAttention(axes_[kY].Value, track.ValueY == DatenspurSettings::kNoSelection);
  for (const Axis& controls : axes_) {
    SetAttention(controls.Min, controls.MinAttention);
    SetAttention(controls.Max, controls.MaxAttention);
  }
}

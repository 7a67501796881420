/*
 * Builds and runs one chip's expert page. The constructor lays out one column per group of the
 * chip's fields, then a column of hexadecimal image words, inside a scroll area, with the
 * CSensorActions bar for the whole image below it. A field edit goes through OnFieldEdited, which
 * uses WithExpertField to change only that field's bits in the document's image. A word edit goes
 * through OnWordEdited, which writes the whole half. Either edit ends in Show, which redraws every
 * control except the one being typed in. UpdateFromDocument must run whenever the chip type or the
 * document changes, because it resizes the lists before Show picks their entries.
 */
#include "SarnixApp/config/expert_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/controls/group_line.h"
#include "SarnixApp/controls/spin_button.h"
#include "SarnixApp/res/string_table.h"

namespace {

// Converts as Latin-1 with an explicit length, so the view does not need to be null-terminated.
QString Text(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Characters a number field takes: its longest limit with the sign.
int NumberWidth(const ExpertFieldInfo& field) {
  // For example, PH_CORR (-32768..32767) needs max(6, 5) = 6 characters, and PHASE (-20..20) needs
  // 3.
  return static_cast<int>(std::max(QString::number(field.Minimum).size(), QString::number(field.Maximum).size()));
}

// The Taliq uses channel 0 and every other chip uses channel 1, the same as the Channel of the
// kTaliq and kMorva parts.
int ChannelOf(chip::Chip chip) { return chip == chip::Chip::Taliq ? 0 : 1; }

}  // namespace

CExpertPage::CExpertPage(chip::Chip chip, ConfigContext& context, CChipChannel& channel, QWidget* parent)
    : QWidget(parent), chip_(chip), context_(context) {
  const bool taliq = chip == chip::Chip::Taliq;
  // The expert parts cover all 20 bytes; the Taliq's part verifies only the first 18.
  actions_ = new CSensorActions(context, channel, taliq ? kTaliqExpertPart : kMorvaExpertPart,
                                taliq ? &DocumentData::TalqConfig : &DocumentData::MorvaConfig,
                                QStringLiteral("Sensor"), this);
  // When the actions adopt a read image, the page redraws from the document.
  connect(actions_, &CSensorActions::DocumentChanged, this, &CExpertPage::UpdateFromDocument);

  auto* columns = new QWidget;
  auto* columnLayout = new QHBoxLayout(columns);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  // A gap wide enough that one group's heading line visibly ends before the next heading begins.
  columnLayout->setSpacing(3 * fontMetrics().averageCharWidth());
  // There is one column per group title; CreateGroup takes only the fields whose Group matches the
  // index.
  for (int group = 0; group < static_cast<int>(ExpertGroupTitles(chip).size()); ++group) {
    columnLayout->addWidget(CreateGroup(group), 0, Qt::AlignTop);
  }
  columnLayout->addWidget(CreateWords(), 0, Qt::AlignTop);
  columnLayout->addStretch();
  // Every field stays reachable however small the dialog is made.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(columns);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll, 1);
  layout->addWidget(actions_);
  // This runs last because it needs fields_, words_, hexInput_, phaseText_ and actions_ to exist.
  UpdateFromDocument();
}

// Rows follow the field table's order. Each FieldControl keeps a pointer into that table, and the
// table lives as a namespace-scope array, so the pointer and the lambdas' captured references stay
// valid. A PHASE or PH_CORR field gets an extra row, spanning both columns, for the phase in
// degrees.
QWidget* CExpertPage::CreateGroup(int group) {
  auto* box = new QWidget;
  auto* grid = new QGridLayout;
  int row = 0;
  for (const ExpertFieldInfo& field : ExpertFields(chip_)) {
    if (field.Group != group) continue;
    auto* label = new QLabel(Text(field.Name), box);
    // String-table tips use CRLF line ends; tooltips get plain LF.
    label->setToolTip(StringTableText(field.TipId).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    QWidget* input = nullptr;
    QWidget* cell = CreateControl(field, box, input);
    label->setBuddy(input);
    grid->addWidget(label, row, 0);
    grid->addWidget(cell, row, 1, Qt::AlignLeft);
    fields_.push_back({&field, label, cell, input});
    ++row;
    if (field.Name == "PHASE" || field.Name == "PH_CORR") {
      phaseText_ = new QLabel(box);
      phaseText_->setObjectName(QStringLiteral("phaseText"));
      grid->addWidget(phaseText_, row++, 0, 1, 2);
    }
  }
  grid->setColumnStretch(1, 1);  // labels stay beside their controls however wide the title is
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CGroupLine(Text(ExpertGroupTitles(chip_)[static_cast<std::size_t>(group)]), box));
  layout->addLayout(grid);
  return box;
}

QWidget* CExpertPage::CreateControl(const ExpertFieldInfo& field, QWidget* parent, QWidget*& input) {
  const QString name = Text(field.Name);
  switch (field.Kind) {
    case ExpertFieldKind::List: {
      auto* list = new QComboBox(parent);
      list->setObjectName(name);
      // activated fires only on user choice, so setCurrentIndex in Show does not come back here as
      // an edit.
      connect(list, &QComboBox::activated, this, [this, &field](int index) {
        if (index >= 0) OnFieldEdited(field, index);
      });
      input = list;
      return list;
    }
    case ExpertFieldKind::Check: {
      auto* box = new QCheckBox(parent);
      box->setObjectName(name);
      // clicked also fires only for the user, not for setChecked.
      connect(box, &QCheckBox::clicked, this, [this, &field](bool on) { OnFieldEdited(field, on ? 1 : 0); });
      input = box;
      return box;
    }
    // Number fields fall through to the number-field code below the switch.
    case ExpertFieldKind::Number:
      break;
  }
  auto* holder = new QWidget(parent);
  auto* number = new CEditReplaceInt(holder);
  input = number;
  number->setObjectName(name);
  number->SetMode(kModeDecimal, true);
  number->SetLimitText(NumberWidth(field));
  number->SetMinimum(field.Minimum);
  number->SetMaximum(field.Maximum);
  // The width fits one digit more than the longest limit, plus 12 pixels of frame.
  number->setFixedWidth(number->fontMetrics().horizontalAdvance(QString(NumberWidth(field) + 1, QLatin1Char('0'))) + 12);
  connect(number, &CEditReplaceInt::changed, this, [this, &field, number] { OnFieldEdited(field, number->GetValue()); });
  // The edit reports that it was held at a limit; the note tells the user the field's range.
  connect(number, &CEditReplaceInt::limited, this, [this, &field] {
    actions_->ShowNote(QStringLiteral("%1 takes %2 to %3: the field keeps its limit.")
                           .arg(Text(field.Name))
                           .arg(field.Minimum)
                           .arg(field.Maximum));
  });
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(number);
  if (field.Name == "PHASE") {
    // The arrows step from what the field shows; the field follows when the word is shown again.
    auto* arrows = new CSpinButton(holder);
    connect(arrows, &CSpinButton::Stepped, this, [this, &field, number](int delta) {
      // Stepping clamps, so 20 stepped by +1 stays 20 and the encoder only ever sees a value in
      // range.
      OnFieldEdited(field, std::clamp(number->GetValue() + delta, field.Minimum, field.Maximum));
    });
    row->addWidget(arrows);
  }
  return holder;
}

// The words column has a read-only EEP_ID row, then one row per image half from ExpertWordCount.
// Since EEP_ID is kept out of words_, words_[k] always edits image half k.
QWidget* CExpertPage::CreateWords() {
  auto* box = new QWidget;
  hexInput_ = new QCheckBox(QStringLiteral("Activate hex input:"), box);
  hexInput_->setObjectName(QStringLiteral("hexInput"));
  // Right-to-left puts the box after its text.
  hexInput_->setLayoutDirection(Qt::RightToLeft);
  connect(hexInput_, &QCheckBox::toggled, this, &CExpertPage::UpdateHexInput);
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(2);
  const auto addRow = [&](const QString& label, int digits) {
    auto* edit = new CEditReplace(box);
    edit->SetMode(kModeHexadecimal, false);
    edit->SetLimitText(digits);
    // Two digits allow up to 0xFF and four digits up to 0xFFFF.
    edit->SetMaximum(digits == 2 ? 0xFF : 0xFFFF);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00 00")) + 14);
    WordRow row{new QLabel(label, box), new QLabel(QStringLiteral("0x"), box), edit};
    const int line = grid->rowCount();
    grid->addWidget(row.label, line, 0);
    grid->addWidget(row.prefix, line, 1);
    grid->addWidget(edit, line, 2, Qt::AlignLeft);
    return row;
  };
  eepId_ = addRow(QStringLiteral("EEP_ID:"), 2).edit;
  eepId_->setObjectName(QStringLiteral("EEP_ID"));
  eepId_->setReadOnly(true);
  for (std::size_t half = 0; half < ExpertWordCount(chip_); ++half) {
    const std::string_view name = chip::ImageHalfName(chip_, half);
    WordRow row = addRow(Text(name) + QLatin1Char(':'), 4);
    row.edit->setObjectName(Text(name));
    // half is captured by value, so each row edits its own image half.
    connect(row.edit, &CEditReplace::changed, this, [this, half] { OnWordEdited(half); });
    words_.push_back(row);
  }
  grid->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CGroupLine(QStringLiteral("Configuration image"), box));
  layout->addWidget(hexInput_, 0, Qt::AlignLeft | Qt::AlignAbsolute);
  layout->addLayout(grid);
  return box;
}

chip::ChipType CExpertPage::ChipTypeNow() const {
  // The chip type is read again on each call, so the page follows whatever type the channel state
  // holds now.
  return static_cast<chip::ChipType>(context_.state.ChipType[ChannelOf(chip_)].load());
}

// The method is const but returns a reference into the document data, so changes made through it
// change the document itself.
chip::ChipConfigImage& CExpertPage::Image() const {
  DocumentData& data = context_.document.Data();
  return chip_ == chip::Chip::Taliq ? data.TalqConfig : data.MorvaConfig;
}

// This is a linear search by label; an unknown name aborts through qFatal instead of returning a
// bad reference.
QWidget& CExpertPage::Field(std::string_view name) {
  for (const FieldControl& field : fields_) {
    if (field.info->Name == name) return *field.input;
  }
  qFatal("no expert field %s", std::string(name).c_str());
}

void CExpertPage::UpdateFromDocument() {
  const chip::ChipType chipType = ChipTypeNow();
  for (const FieldControl& field : fields_) {
    // A hidden field hides both its label and its cell, which for PHASE includes the arrows.
    const bool shown = ExpertFieldShown(*field.info, chipType);
    field.label->setVisible(shown);
    field.cell->setVisible(shown);
    if (field.info->Kind != ExpertFieldKind::List) continue;
    auto* list = static_cast<QComboBox*>(field.input);
    const int entries = ExpertListEntryCount(*field.info, chipType);
    // A list is rebuilt only when its entry count changes, for example FILTER dropping to 2
    // entries. The blocker stops clear and addItem from sending signals.
    if (list->count() == entries) continue;
    const QSignalBlocker quiet(list);
    list->clear();
    for (int k = 0; k < entries; ++k) list->addItem(Text(field.info->Items[static_cast<std::size_t>(k)]));
  }
  if (chip_ == chip::Chip::Taliq) {
    // An unset makerMode callable counts as off.
    const bool maker = context_.makerMode && context_.makerMode();
    // The Taliq's last word row takes its label and visibility from the chip type: it is shown on
    // kChipKvTalqM or in maker mode.
    WordRow& reg1C = words_.back();
    reg1C.label->setText(Text(ExpertReg1CLabel(chipType)));
    const bool shown = ExpertReg1CShown(chipType, maker);
    for (QWidget* each : {static_cast<QWidget*>(reg1C.label), static_cast<QWidget*>(reg1C.prefix),
                          static_cast<QWidget*>(reg1C.edit)}) {
      each->setVisible(shown);
    }
  }
  // Read-only state and lists are settled first, then values are shown, then the buttons are
  // enabled.
  UpdateHexInput();
  Show();
  actions_->UpdateEnabling();
}

void CExpertPage::Show(const QWidget* editing) {
  const chip::ChipConfigImage& image = Image();
  const chip::ChipType chipType = ChipTypeNow();
  for (const FieldControl& field : fields_) {
    const int value = field.info->Get(image, chipType);
    switch (field.info->Kind) {
      case ExpertFieldKind::List: {
        auto* list = static_cast<QComboBox*>(field.input);
        const QSignalBlocker quiet(list);
        // For example, code 3 in a two-entry list shows index -1, a blank box.
        list->setCurrentIndex(value < list->count() ? value : -1);  // an unnamed code shows no entry
        break;
      }
      case ExpertFieldKind::Check: {
        auto* box = static_cast<QCheckBox*>(field.input);
        const QSignalBlocker quiet(box);
        box->setChecked(value != 0);
        break;
      }
      case ExpertFieldKind::Number: {
        // A value beyond the field's limits (a PHASE of 25) shows as the nearer limit; the word
        // keeps what it holds until the user changes the field.
        auto& number = static_cast<CEditReplaceInt&>(*field.input);
        // The control being typed in is skipped, so its text and cursor are not replaced while the
        // user types.
        if (&number != editing) number.SetValue(std::clamp(value, field.info->Minimum, field.info->Maximum), false);
        break;
      }
    }
  }
  eepId_->SetValue(chip_ == chip::Chip::Taliq ? context_.document.Data().TalqEepId : context_.document.Data().MorvaEepId,
                   false);
  for (std::size_t half = 0; half < words_.size(); ++half) {
    if (words_[half].edit != editing) words_[half].edit->SetValue(image.Half(half), false);
  }
  // phaseText_ exists only if the chip's table has a PHASE or PH_CORR field.
  if (phaseText_ != nullptr) phaseText_->setText(chip_ == chip::Chip::Taliq ? TaliqPhaseText(image) : MorvaPhaseText(image));
}

void CExpertPage::OnFieldEdited(const ExpertFieldInfo& field, int value) {
  chip::ChipConfigImage& image = Image();
  // Only the field's own bits change; the other bits of the word stay as the image holds them.
  const chip::ChipConfigImage updated = WithExpertField(image, ChipTypeNow(), field, value);
  // Choosing the value already stored changes no byte and so leaves the document unmodified.
  if (updated != image) {
    image = updated;
    context_.document.SetModifiedFlag();
  }
  // The number the user is typing in keeps its text; stepped by its arrows it shows the new value.
  const QWidget* number = field.Kind == ExpertFieldKind::Number ? &Field(field.Name) : nullptr;
  Show(number != nullptr && number->hasFocus() ? number : nullptr);
}

// The typed value is cut to 16 bits. at() rejects a half with no row, and a value equal to the
// stored one returns early without marking the document modified.
void CExpertPage::OnWordEdited(std::size_t half) {
  chip::ChipConfigImage& image = Image();
  const auto value = static_cast<std::uint16_t>(words_.at(half).edit->GetValue());
  if (image.Half(half) == value) return;
  image.SetHalf(half, value);
  context_.document.SetModifiedFlag();
  // The fields redraw from the new word; the word being typed in keeps its own text.
  Show(words_[half].edit);
}

void CExpertPage::UpdateHexInput() {
  // Words accept typing only while hex input is checked. EEP_ID stays read-only because it is not
  // in words_.
  for (const WordRow& row : words_) row.edit->setReadOnly(!hexInput_->isChecked());
}

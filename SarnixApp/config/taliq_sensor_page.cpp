/*
 * Builds the Taliq sensor page: one drop-down list per CFG1 field, in kLists order, above the
 * shared sensor actions. The lists are kept in step with the CFG1 word of the document's Taliq
 * configuration image. UpdateFromDocument reads that word and channel 0's chip type, sizes the
 * filter list and shows or hides the gain row. A user choice writes only that field's bits back
 * through WithTaliqSensorValue and marks the document modified.
 */
#include "SarnixApp/config/taliq_sensor_page.h"

#include <QFormLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/controls/group_line.h"

namespace {

struct ListEntry {
  TaliqSensorField field;
  const char* label;
  const char* objectName;
};

// Gives both the row order and, through each field's enum value, the slot in lists_.
constexpr std::array<ListEntry, 5> kLists = {{
    {TaliqSensorField::Irate, "Interpolation rate:", "interpolationRate"},
    {TaliqSensorField::Zsignal, "Reference-point width:", "referenceWidth"},
    {TaliqSensorField::Mode, "Outputs (A/B/Z):", "outputs"},
    {TaliqSensorField::Filter, "Filtration:", "filtration"},
    {TaliqSensorField::Gain, "Input amplitude:", "inputAmplitude"},
}};

// Converts the first count names, or all N when count is omitted.
template <std::size_t N>
QStringList Texts(const std::array<std::string_view, N>& names, std::size_t count = N) {
  QStringList texts;
  for (std::size_t i = 0; i < count; ++i) texts.append(QString::fromUtf8(names[i].data(), static_cast<qsizetype>(names[i].size())));
  return texts;
}

}  // namespace

CConfigPageSensorTalqDlg::CConfigPageSensorTalqDlg(ConfigContext& context, CChipChannel& channel, QWidget* parent)
    : QWidget(parent), context_(context) {
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  for (const ListEntry& entry : kLists) {
    auto* list = new QComboBox(this);
    list->setObjectName(QLatin1String(entry.objectName));
    // Stored by enum value; for example, Gain goes to slot 4.
    lists_[static_cast<std::size_t>(entry.field)] = list;
    auto* label = new QLabel(QString::fromLatin1(entry.label), this);
    label->setBuddy(list);
    if (entry.field == TaliqSensorField::Gain) gainLabel_ = label;
    form->addRow(label, list);
    // QComboBox::activated fires only for user choices, not for setCurrentIndex.
    connect(list, &QComboBox::activated, this, [this, field = entry.field](int index) { OnListChanged(field, index); });
  }
  // The filter list is left empty here; FillFilterList fills it for the chip type.
  List(TaliqSensorField::Irate).addItems(Texts(chip::kIrateNames));
  List(TaliqSensorField::Zsignal).addItems(Texts(chip::kZsignalSensorNames));
  List(TaliqSensorField::Mode).addItems(Texts(chip::kModeSensorNames));
  List(TaliqSensorField::Gain).addItems(Texts(chip::kTalqGainSensorNames));

  actions_ = new CSensorActions(context, channel, kTaliqSensorPart, &DocumentData::TalqConfig, QStringLiteral("  Expert"), this);
  connect(actions_, &CSensorActions::DocumentChanged, this, &CConfigPageSensorTalqDlg::UpdateFromDocument);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new CGroupLine(QStringLiteral("Parameter CFG1 Register"), this));
  layout->addLayout(form);
  layout->addStretch();
  layout->addWidget(actions_);
  UpdateFromDocument();
}

// The list is rebuilt only when the entry count changes, so routine updates do not clear it.
void CConfigPageSensorTalqDlg::FillFilterList(int entries) {
  QComboBox& list = List(TaliqSensorField::Filter);
  if (list.count() == entries) return;
  list.clear();
  list.addItems(Texts(chip::kFilterSensorNames, static_cast<std::size_t>(entries)));
}

void CConfigPageSensorTalqDlg::UpdateFromDocument() {
  const int chipType = context_.state.ChipType[0];
  const std::uint32_t cfg1 = context_.document.Data().TalqConfig.Word(chip::kImageCfg1);
  FillFilterList(TaliqFilterEntryCount(chipType));
  const bool gainShown = TaliqGainShown(chipType);
  gainLabel_->setVisible(gainShown);
  List(TaliqSensorField::Gain).setVisible(gainShown);
  // Signals are blocked so a programmatic selection fires no list signals. Each list index equals
  // the field's decoded value.
  for (const ListEntry& entry : kLists) {
    QComboBox& list = List(entry.field);
    const QSignalBlocker quiet(list);
    list.setCurrentIndex(static_cast<int>(TaliqSensorValue(cfg1, chipType, entry.field)));
  }
  actions_->UpdateEnabling();
}

// An index of -1 means no selection and is ignored.
void CConfigPageSensorTalqDlg::OnListChanged(TaliqSensorField field, int index) {
  if (index < 0) return;
  chip::ChipConfigImage& image = context_.document.Data().TalqConfig;
  image.SetWord(chip::kImageCfg1, WithTaliqSensorValue(image.Word(chip::kImageCfg1), context_.state.ChipType[0], field,
                                                       static_cast<unsigned>(index)));
  context_.document.SetModifiedFlag();
}

/*
 * Builds the register page, which gives direct register access to channel 0 (Taliq) or channel 1
 * (Morva): a register list with address, width and data fields for Read and Write, one button per
 * chip command, and CFG1/CFG2 preset pairs kept in the document. Refresh is the central step: it
 * recomputes every button's enabling through RegisterEnabling, copies a listed register's fixed
 * address and width into the fields, and trims the data field to the width. Every transfer goes
 * through Run on the selected channel's CChipChannel, and its outcome lands in result_ or in a
 * message box.
 */
#include "SarnixApp/config/register_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/controls/group_line.h"
#include "SarnixApp/controls/sep_combo_box.h"
#include "SarnixApp/res/string_table.h"

namespace {

constexpr int kAddressColumnWidth = 35;
constexpr int kNameColumnWidth = 50;
constexpr std::array<unsigned, 3> kWidths = {8, 16, 32};

// The object name is the button text, so each preset Write button is renamed after creation to
// tell them apart.
QPushButton* Button(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(text);
  button->setAutoDefault(false);
  return button;
}

// Wide enough for eight digits written with spaces between byte pairs.
CEditReplace* HexField(int digits, QWidget* parent) {
  auto* field = new CEditReplace(parent);
  field->SetMode(kModeHexadecimal, false);
  field->SetLimitText(digits);
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00 00 00 00")) + 14);
  return field;
}

QWidget* Group(const QString& title, QLayout* content, QWidget* parent) {
  auto* group = new QWidget(parent);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CGroupLine(title, group));
  layout->addLayout(content);
  return group;
}

}  // namespace

CConfigPageKelvorDlg::CConfigPageKelvorDlg(ConfigContext& context, std::array<CChipChannel*, 2> channels,
                                           QWidget* parent)
    : QWidget(parent), context_(context), channels_(channels) {
  taliq_ = new QRadioButton(QStringLiteral("Taliq"), this);
  taliq_->setObjectName(QStringLiteral("taliq"));
  taliq_->setChecked(true);
  morva_ = new QRadioButton(QStringLiteral("Morva Module"), this);
  morva_->setObjectName(QStringLiteral("morva"));
  // Channel 0 is the Taliq and channel 1 the Morva module, the same indices used for channels_ and
  // the chip state.
  connect(taliq_, &QRadioButton::clicked, this, [this] { SelectChannel(0); });
  connect(morva_, &QRadioButton::clicked, this, [this] { SelectChannel(1); });
  auto* chips = new QHBoxLayout;
  chips->addWidget(taliq_);
  chips->addWidget(morva_);
  chips->addStretch();

  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("result"));
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Two fixed lines, so longer results wrap without moving the groups above.
  result_->setFixedHeight(2 * result_->fontMetrics().lineSpacing() + 2);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(chips);
  layout->addWidget(CreateRegisterGroup());
  layout->addWidget(CreateCommandGroup());
  layout->addWidget(CreatePresetGroup());
  layout->addWidget(result_);
  layout->addStretch();

  // Busy changes on either channel refresh the page, although it only acts on the selected one.
  for (CChipChannel* channel : channels_) connect(channel, &CChipChannel::BusyChanged, this, &CConfigPageKelvorDlg::Refresh);
  UpdateFromDocument();
  // Selects table row 0 only when that row is listed for the chip; otherwise the selection from
  // FillRegisterList stays.
  SelectRow(0);
}

QWidget* CConfigPageKelvorDlg::CreateRegisterGroup() {
  registers_ = new CSepComboBox(this);
  registers_->setObjectName(QStringLiteral("register"));
  registers_->SetColumnCount(2);
  registers_->SetColumnWidth(0, kAddressColumnWidth);
  registers_->SetColumnWidth(1, kNameColumnWidth);
  registers_->setMinimumWidth(kAddressColumnWidth + 2 * kNameColumnWidth);
  // A newly chosen register starts with zero data before Refresh applies its address and width.
  connect(registers_, &QComboBox::activated, this, [this] {
    data_->SetValue(0, false);
    Refresh();
  });
  address_ = HexField(2, this);
  address_->setObjectName(QStringLiteral("address"));
  address_->SetMaximum(0xFF);
  // Narrower than the data field, since the address takes two hex digits (0x00..0xFF).
  address_->setFixedWidth(address_->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 14);
  widths_ = new CSepComboBox(this);
  widths_->setObjectName(QStringLiteral("width"));
  for (unsigned width : kWidths) {
    // "%2u" pads 8 to " 8" so the three widths line up; each item carries the bit width as its
    // value.
    widths_->addItem(QString::asprintf("%2u", width));
    widths_->SetItemValue(widths_->count() - 1, width);
  }
  // Starts at the last entry, 32 bits.
  widths_->setCurrentIndex(widths_->count() - 1);
  connect(widths_, &QComboBox::activated, this, &CConfigPageKelvorDlg::Refresh);
  data_ = HexField(8, this);
  data_->setObjectName(QStringLiteral("data"));
  read_ = Button(QStringLiteral("Read"), this);
  write_ = Button(QStringLiteral("Write"), this);
  connect(read_, &QPushButton::clicked, this, &CConfigPageKelvorDlg::Read);
  connect(write_, &QPushButton::clicked, this, &CConfigPageKelvorDlg::Write);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Register:"), this), 0, 0);
  grid->addWidget(registers_, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Address:"), this), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("0x"), this), 1, 1);
  grid->addWidget(address_, 1, 2, Qt::AlignLeft);
  grid->addWidget(widths_, 1, 3, Qt::AlignLeft);
  grid->addWidget(new QLabel(QStringLiteral("Data:"), this), 2, 0);
  grid->addWidget(new QLabel(QStringLiteral("0x"), this), 2, 1);
  grid->addWidget(data_, 2, 2, Qt::AlignLeft);
  grid->addWidget(read_, 2, 3);
  grid->addWidget(write_, 2, 4);
  grid->setColumnStretch(5, 1);
  return Group(QStringLiteral("Register"), grid, this);
}

QWidget* CConfigPageKelvorDlg::CreateCommandGroup() {
  auto* row = new QHBoxLayout;
  // SETHWA first, then the others from the least common to the most common.
  for (std::size_t k = chip::kCommands.size(); k-- > 0;) {
    const chip::CommandInfo& command = chip::kCommands[k];
    auto* button = Button(QString::fromLatin1(command.Name.data(), static_cast<qsizetype>(command.Name.size())), this);
    // Stored by table index, not by button position, so Refresh and CommandButton can match
    // kCommands[k] to its button.
    commands_[k] = button;
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, code = command.Code] { Command(code); });
  }
  row->addStretch();
  return Group(QStringLiteral("Commands"), row, this);
}

QWidget* CConfigPageKelvorDlg::CreatePresetGroup() {
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("CFG1:"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("CFG2:"), this), 1, 0);
  for (std::size_t pair = 0; pair < presets_.size(); ++pair) {
    const int column = static_cast<int>(pair) + 1;
    for (bool cfg2 : {false, true}) {
      CEditReplace* field = HexField(8, this);
      // Names such as "preset0Cfg1" and "preset0Cfg2" tell the fields of each pair apart.
      field->setObjectName(QStringLiteral("preset%1%2").arg(pair).arg(cfg2 ? "Cfg2" : "Cfg1"));
      presets_[pair][cfg2 ? 1 : 0] = field;
      grid->addWidget(field, cfg2 ? 1 : 0, column);
      connect(field, &CEditReplace::changed, this, [this, pair, cfg2] { OnPresetEdited(pair, cfg2); });
    }
    presetWrites_[pair] = Button(QStringLiteral("Write"), this);
    presetWrites_[pair]->setObjectName(QStringLiteral("presetWrite%1").arg(pair));
    grid->addWidget(presetWrites_[pair], 2, column);
    connect(presetWrites_[pair], &QPushButton::clicked, this, [this, pair] { WritePresetPair(pair); });
  }
  grid->setColumnStretch(4, 1);
  return Group(QStringLiteral("Configuration"), grid, this);
}

void CConfigPageKelvorDlg::FillRegisterList() {
  // The table row selected before the refill is kept if the chip still lists it; otherwise row 0
  // is tried. On the first fill the list is empty and row 0 is the target.
  const std::size_t selected = registers_->count() > 0 ? SelectedRow() : 0;
  const int chipType = context_.state.ChipType[channel_];
  const bool maker = context_.makerMode && context_.makerMode();
  // Blocked so that clearing and refilling emits no selection signals mid-rebuild.
  const QSignalBlocker quiet(registers_);
  registers_->clear();
  for (std::size_t row = 0; row < chip::kRegisterTable.size(); ++row) {
    if (!RegisterRowListed(row, chipType, maker)) continue;
    registers_->addItem(RegisterRowAddressText(row));
    const int item = registers_->count() - 1;
    registers_->SetColumnText(item, 1, RegisterRowName(row, chipType));
    // The item value is the table row, not the item position, because rows that are not listed are
    // skipped.
    registers_->SetItemValue(item, static_cast<quint32>(row));
  }
  if (!SelectRow(selected)) SelectRow(0);
}

// Searches by table row; only a listed row is selected, and only then does Refresh run.
bool CConfigPageKelvorDlg::SelectRow(std::size_t row) {
  for (int item = 0; item < registers_->count(); ++item) {
    if (registers_->GetItemValue(item) != row) continue;
    registers_->setCurrentIndex(item);
    Refresh();
    return true;
  }
  return false;
}

// An unknown width leaves the selection as it was; Refresh runs either way.
void CConfigPageKelvorDlg::SelectWidth(unsigned width) {
  for (int item = 0; item < widths_->count(); ++item) {
    if (widths_->GetItemValue(item) == width) widths_->setCurrentIndex(item);
  }
  Refresh();
}

std::size_t CConfigPageKelvorDlg::SelectedRow() const { return registers_->GetItemValue(registers_->currentIndex()); }

// Combines the selected table row with the address field and the selected width's bit count.
RegisterTarget CConfigPageKelvorDlg::Target() const {
  return TargetOf(SelectedRow(), static_cast<std::uint8_t>(address_->GetValue()),
                  widths_->GetItemValue(widths_->currentIndex()));
}

void CConfigPageKelvorDlg::SelectChannel(int channel) {
  channel_ = channel;
  (channel == 0 ? taliq_ : morva_)->setChecked(true);
  FillRegisterList();
  Refresh();
}

void CConfigPageKelvorDlg::UpdateFromDocument() {
  FillRegisterList();
  const auto& presets = context_.document.Data().CfgPresets;
  for (std::size_t pair = 0; pair < presets_.size(); ++pair) {
    presets_[pair][0]->SetValue(presets[pair].Cfg1, false);
    presets_[pair][1]->SetValue(presets[pair].Cfg2, false);
  }
  Refresh();
}

void CConfigPageKelvorDlg::Refresh() {
  // Built from the channel's open state, its chip type and whether that channel's worker is busy.
  const ChipAccess access{context_.model.IsDeviceOpen(channel_), context_.state.ChipType[channel_],
                          channels_[static_cast<std::size_t>(channel_)]->IsBusy()};
  const std::size_t row = SelectedRow();
  const RegisterPageEnabling enabling = RegisterEnabling(channel_, access, row);
  for (std::size_t k = 0; k < commands_.size(); ++k) {
    commands_[k]->setEnabled(chip::kCommands[k].TaliqOnly ? enabling.SetHwa : enabling.Commands);
  }
  for (QPushButton* button : presetWrites_) button->setEnabled(enabling.Presets);
  address_->setEnabled(enabling.AddressAndWidth);
  widths_->setEnabled(enabling.AddressAndWidth);
  write_->setEnabled(enabling.Write);
  read_->setEnabled(enabling.Read);
  const chip::RegisterInfo& info = chip::kRegisterTable.at(row);
  // Registers with a fixed address force the address and width fields; rows without one leave
  // whatever the user entered. The width list is quiet while it follows.
  if (info.Address) {
    address_->SetValue(*info.Address, false);
    const QSignalBlocker quiet(widths_);
    for (int item = 0; item < widths_->count(); ++item) {
      if (widths_->GetItemValue(item) == info.Width) widths_->setCurrentIndex(item);
    }
  }
  const RegisterTarget target = Target();
  // Data wider than the target is masked: if the target's maximum is 0xFF, 0x12345 is shown as
  // 0x45 and result_ says so.
  const quint32 shown = data_->GetValue();
  data_->SetLimitText(DataDigits(target.Width));
  data_->SetMaximum(target.Maximum);
  data_->SetValue(shown & target.Maximum, false);
  if (shown > target.Maximum) {
    // Said aloud, so the next Write does not surprise: only what the field shows goes to the chip.
    result_->setText(QString::asprintf(qPrintable(StringTableText(ids::kDataCutToWidth)), shown, target.Width,
                                       DataDigits(target.Width), shown & target.Maximum));
  }
}

void CConfigPageKelvorDlg::Run(std::function<d2xx::Status(CTalqModell&, int)> transfer,
                               std::function<void(d2xx::Status)> done) {
  // The channel is captured at the start, so the transfer stays on that chip even if the user
  // switches channels meanwhile. On a closed device nothing runs and `done` is never called.
  const int channel = channel_;
  CChipChannel& worker = *channels_[static_cast<std::size_t>(channel)];
  if (!context_.model.IsDeviceOpen(channel)) return;
  auto status = std::make_shared<d2xx::Status>(d2xx::kOk);
  CTalqModell& model = context_.model;
  worker.Run(
      this, [&model, channel, status, transfer = std::move(transfer)](const auto&) { *status = transfer(model, channel); },
      [status, done = std::move(done)] { done(*status); });
}

void CConfigPageKelvorDlg::ReportFailure(const QString& what, int channel, d2xx::Status status) {
  const QString text = what + QLatin1Char('\n') + QString::fromStdString(context_.model.ErrorText(channel, status));
  result_->clear();  // told once, in the box
  ShowConfigMessage(context_, this, QMessageBox::Critical, text);
}

void CConfigPageKelvorDlg::Read() {
  // Repeats the button's enabling check, so a call from code follows the same rules as a click.
  if (!read_->isEnabled()) return;
  const RegisterTarget target = Target();
  const int channel = channel_;
  // Shared with the worker, which fills it; the second callback shows it only when the status is
  // kOk.
  auto value = std::make_shared<std::uint32_t>(0);
  Run([target, value](CTalqModell& model, int on) { return ReadRegisterValue(model, on, target, *value); },
      [this, target, channel, value](d2xx::Status status) {
        if (status != d2xx::kOk) {
          ReportFailure(StringTableText(ids::kRegisterReadFailed), channel, status);
          return;
        }
        data_->SetValue(*value, false);
        result_->setText(QString::asprintf(qPrintable(StringTableText(ids::kRegisterRead)), DataDigits(target.Width),
                                           *value, target.Address));
      });
}

void CConfigPageKelvorDlg::Write() {
  if (!write_->isEnabled()) return;
  const RegisterTarget target = Target();
  const std::uint32_t value = data_->GetValue();
  const int channel = channel_;
  Run([target, value](CTalqModell& model, int on) { return WriteRegisterValue(model, on, target, value); },
      [this, channel, target, value](d2xx::Status status) {
        if (status != d2xx::kOk) {
          ReportFailure(StringTableText(ids::kRegisterWriteFailed), channel, status);
          return;
        }
        result_->setText(QString::asprintf(qPrintable(StringTableText(ids::kRegisterWritten)), DataDigits(target.Width),
                                           value, target.Address));
      });
}

void CConfigPageKelvorDlg::Command(std::uint8_t code) {
  if (!CommandButton(code).isEnabled()) return;
  const int channel = channel_;
  Run([code](CTalqModell& model, int on) { return IssueCommand(model, on, code); },
      [this, channel, code](d2xx::Status status) {
        if (status != d2xx::kOk) {
          ReportFailure(StringTableText(ids::kRegisterWriteFailed), channel, status);
          return;
        }
        // The message names the command by its button text.
        result_->setText(QString::asprintf(qPrintable(StringTableText(ids::kCommandSent)), qPrintable(CommandButton(code).text())));
      });
}

QPushButton& CConfigPageKelvorDlg::CommandButton(std::uint8_t code) {
  for (std::size_t k = 0; k < chip::kCommands.size(); ++k) {
    if (chip::kCommands[k].Code == code) return *commands_[k];
  }
  // An unknown code falls back to the first button in the table.
  return *commands_[0];
}

// The document changes, and is marked modified, only when the field's value differs from the
// stored word.
void CConfigPageKelvorDlg::OnPresetEdited(std::size_t pair, bool cfg2) {
  chip::CfgPreset& preset = context_.document.Data().CfgPresets.at(pair);
  std::uint32_t& word = cfg2 ? preset.Cfg2 : preset.Cfg1;
  const std::uint32_t value = Preset(pair, cfg2).GetValue();
  if (word == value) return;
  word = value;
  context_.document.SetModifiedFlag();
}

void CConfigPageKelvorDlg::WritePresetPair(std::size_t pair) {
  if (!PresetButton(pair).isEnabled()) return;
  // A copy taken at click time, so edits made during the transfer do not change what is written or
  // reported.
  const chip::CfgPreset preset = context_.document.Data().CfgPresets.at(pair);
  const int channel = channel_;
  Run([preset](CTalqModell& model, int on) { return WritePreset(model, on, preset); },
      [this, channel, preset](d2xx::Status status) {
        if (status != d2xx::kOk) {
          ReportFailure(StringTableText(ids::kRegisterWriteFailed), channel, status);
          return;
        }
        result_->setText(QString::asprintf(qPrintable(StringTableText(ids::kPresetWritten)), preset.Cfg1, preset.Cfg2));
      });
}

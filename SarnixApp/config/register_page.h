// The maker's register page: any register of either chip read or written by name or address at
// 8, 16 or 32 bits, the five chip commands, and three prepared CFG1/CFG2 pairs kept in the
// document. Every transfer runs on the selected chip's channel and its result is shown.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <array>
#include <functional>

#include "SarnixApp/config/config_context.h"
#include "SarnixApp/config/register_page_rules.h"

class CChipChannel;
class CEditReplace;
class CSepComboBox;

class CConfigPageKelvorDlg : public QWidget {
  Q_OBJECT

 public:
  CConfigPageKelvorDlg(ConfigContext& context, std::array<CChipChannel*, 2> channels, QWidget* parent = nullptr);

  // The list's register 0x1C row for the selected chip, the prepared pairs, the enabling.
  void UpdateFromDocument();

  int SelectedChannel() const { return channel_; }
  void SelectChannel(int channel);
  // Selects the list line of register-table row `row`; false when the row is not listed.
  bool SelectRow(std::size_t row);
  void SelectWidth(unsigned width);
  void Read();
  void Write();
  void Command(std::uint8_t code);
  void WritePresetPair(std::size_t pair);

  CSepComboBox& RegisterList() { return *registers_; }
  CSepComboBox& WidthList() { return *widths_; }
  CEditReplace& Address() { return *address_; }
  CEditReplace& Data() { return *data_; }
  CEditReplace& Preset(std::size_t pair, bool cfg2) { return *presets_.at(pair).at(cfg2 ? 1 : 0); }
  QPushButton& ReadButton() { return *read_; }
  QPushButton& WriteButton() { return *write_; }
  QPushButton& CommandButton(std::uint8_t code);
  QPushButton& PresetButton(std::size_t pair) { return *presetWrites_.at(pair); }
  QString ResultText() const { return result_->text(); }

 private:
  QWidget* CreateRegisterGroup();
  QWidget* CreateCommandGroup();
  QWidget* CreatePresetGroup();
  void FillRegisterList();
  std::size_t SelectedRow() const;
  RegisterTarget Target() const;
  void Refresh();
  void OnPresetEdited(std::size_t pair, bool cfg2);
  // Runs `transfer` on the selected chip's channel; `done` gets its status on this thread.
  void Run(std::function<d2xx::Status(CTalqModell&, int channel)> transfer, std::function<void(d2xx::Status)> done);
  void ReportFailure(const QString& what, int channel, d2xx::Status status);

  ConfigContext& context_;
  std::array<CChipChannel*, 2> channels_;
  int channel_ = 0;
  QRadioButton* taliq_ = nullptr;
  QRadioButton* morva_ = nullptr;
  CSepComboBox* registers_ = nullptr;
  CEditReplace* address_ = nullptr;
  CSepComboBox* widths_ = nullptr;
  CEditReplace* data_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* write_ = nullptr;
  std::array<QPushButton*, chip::kCommands.size()> commands_{};
  std::array<std::array<CEditReplace*, 2>, 3> presets_{};
  std::array<QPushButton*, 3> presetWrites_{};
  QLabel* result_ = nullptr;
};

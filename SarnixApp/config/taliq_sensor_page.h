// The Taliq sensor page: the five everyday fields of the Taliq chip's CFG1 in plain words, edited
// in the document's Taliq configuration, and the chip buttons that move it between document,
// register and EEPROM.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <array>

#include "SarnixApp/config/config_context.h"
#include "SarnixApp/config/sensor_actions.h"
#include "SarnixApp/config/sensor_page_rules.h"

class CChipChannel;

class CConfigPageSensorTalqDlg : public QWidget {
  Q_OBJECT

 public:
  CConfigPageSensorTalqDlg(ConfigContext& context, CChipChannel& channel, QWidget* parent = nullptr);

  // The lists from the document's CFG1 for the chip type of channel A, and the buttons' states.
  void UpdateFromDocument();
  bool StartEepromRead(bool messages) { return actions_->StartEepromRead(messages); }

  QComboBox& List(TaliqSensorField field) { return *lists_.at(static_cast<std::size_t>(field)); }
  QLabel& GainLabel() { return *gainLabel_; }
  CSensorActions& Actions() { return *actions_; }

 private:
  void FillFilterList(int entries);
  void OnListChanged(TaliqSensorField field, int index);

  ConfigContext& context_;
  std::array<QComboBox*, 5> lists_{};
  QLabel* gainLabel_ = nullptr;
  CSensorActions* actions_ = nullptr;
};

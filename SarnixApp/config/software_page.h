// The software page: the SPI clock (its divisor, or the automatic search CAutomaticClock runs),
// the hardware address, the wait after RD0, and how the measurement displays show the value.
// Edits go straight into the settings; a value typed into a field applies when its entry is
// finished, and a new clock reopens the adapter only while nothing is sampling or busy on it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

#include "SarnixApp/config/config_context.h"

class CAutomaticClock;
class CEditReplace;
class CSpinButton;

class CConfigPageSWParamDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kArrowSettleMilliseconds = 600;  // arrows apply once the user lets go

  CConfigPageSWParamDlg(ConfigContext& context, CAutomaticClock& clock, QWidget* parent = nullptr);
  ~CConfigPageSWParamDlg() override;

  // The frequency text and which controls can be used.
  void UpdateFromDocument();

  QCheckBox& Automatic() { return *automatic_; }
  CEditReplace& Divisor() { return *divisor_; }
  QLabel& Frequency() { return *frequency_; }
  QCheckBox& Broadcast() { return *broadcast_; }
  QComboBox& Address() { return *address_; }
  CEditReplace& Wait() { return *wait_; }
  QLabel& WaitWarning() { return *waitWarning_; }
  QCheckBox& ShowMessagesAgain() { return *showAgain_; }
  QLineEdit& Unit() { return *unit_; }
  QLineEdit& Scale() { return *scale_; }
  QComboBox& Resolution() { return *resolution_; }
  QCheckBox& MeasuredValue() { return *measuredValue_; }

 private:
  QWidget* CreateSpiGroup();
  QWidget* CreateDisplayGroup();
  void LoadSettings();
  void ApplyDivisor(int divisor);
  void ApplyAddress(std::uint8_t hwa);
  void ApplyWait();
  void NotifyDisplays();
  void UpdateEnabling();

  ConfigContext& context_;
  CAutomaticClock& clock_;
  QCheckBox* automatic_ = nullptr;
  CEditReplace* divisor_ = nullptr;
  CSpinButton* arrows_ = nullptr;
  QLabel* frequency_ = nullptr;
  QCheckBox* broadcast_ = nullptr;
  QComboBox* address_ = nullptr;
  CEditReplace* wait_ = nullptr;
  QLabel* waitWarning_ = nullptr;
  QCheckBox* showAgain_ = nullptr;
  QLineEdit* unit_ = nullptr;
  QLineEdit* scale_ = nullptr;
  QComboBox* resolution_ = nullptr;
  QCheckBox* measuredValue_ = nullptr;
  QTimer arrowSettle_;
};

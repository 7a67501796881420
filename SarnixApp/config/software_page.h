// The software page: the SPI clock (with the automatic search for a clock the chip answers at),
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
#include "SarnixApp/config/program_page_rules.h"
#include "SarnixApp/platform/window_timers.h"

class CChipChannel;
class CEditReplace;
class CSpinButton;

class CConfigPageSWParamDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSearchTimer = 256;
  static constexpr int kSearchMilliseconds = 2000;
  static constexpr int kArrowSettleMilliseconds = 600;  // arrows apply once the user lets go

  CConfigPageSWParamDlg(ConfigContext& context, std::array<CChipChannel*, 2> channels, QWidget* parent = nullptr);
  ~CConfigPageSWParamDlg() override;

  // The clock search, the frequency text and which controls can be used.
  void UpdateFromDocument();
  // The automatic clock search's step (its timer's work).
  void SearchStep();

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
  // The clock may change (and reopen the adapter) only while nothing samples or works on the chips.
  bool ClockChangeable() const;
  void UpdateEnabling();

  ConfigContext& context_;
  std::array<CChipChannel*, 2> channels_;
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
  ClockSearch search_;
  int lastChipType_ = 0;
  std::unique_ptr<WindowTimers> timers_;
};

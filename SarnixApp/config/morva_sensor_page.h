// The Morva sensor page: the everyday fields of the Morva module's CFG1 edited in the document,
// the module's temperature, its calibration (start, stop, state LED, storing the data) and the
// chip buttons. Two timers poll the temperature and the calibration state while the page is
// visible and the chip is free.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <memory>

#include "SarnixApp/config/config_context.h"
#include "SarnixApp/config/sensor_actions.h"
#include "SarnixApp/config/sensor_page_rules.h"
#include "SarnixApp/platform/window_timers.h"

class CChipChannel;
class CEditReplace;
class CStatusLED;

class CConfigPageSensorMorvaDlg : public QWidget {
  Q_OBJECT

 public:
  // A check box of the page and the bit it edits.
  struct CheckEntry {
    MorvaSensorField field;
    const char* label;
    const char* objectName;
  };

  static constexpr int kTemperatureTimer = 256;
  static constexpr int kTemperatureMilliseconds = 1000;
  static constexpr int kCalibrationTimer = 512;
  static constexpr int kCalibrationMilliseconds = 500;

  CConfigPageSensorMorvaDlg(ConfigContext& context, CChipChannel& channel, QWidget* parent = nullptr);
  ~CConfigPageSensorMorvaDlg() override;

  void UpdateFromDocument();
  bool StartEepromRead(bool messages) { return actions_->StartEepromRead(messages); }

  // The timers' work, also run at once by the page where the Parts of the page need it.
  void UpdateTemperature();
  void UpdateCalibrationState();
  // "Start calibration" / "Stop calibration": sets the state the button's text names.
  void ToggleCalibration();
  void StoreCalibration();
  void ResetHighestTemperature();

  CEditReplace& Multiplier() { return *multiplier_; }
  QComboBox& Gain() { return *gain_; }
  QCheckBox& Check(MorvaSensorField field);
  QLabel& CurrentTemperature() { return *current_; }
  QLabel& HighestTemperature() { return *highest_; }
  QPushButton& ResetButton() { return *reset_; }
  QPushButton& CalibrationButton() { return *calibration_; }
  QPushButton& StoreButton() { return *store_; }
  CStatusLED& CalibrationLed() { return *led_; }
  CSensorActions& Actions() { return *actions_; }

 private:
  QWidget* CreateParameterGroup();
  QWidget* CreateTemperatureGroup();
  QWidget* CreateCompensationGroup();
  QCheckBox* CreateCheck(const CheckEntry& entry, QWidget* parent);
  void SetField(MorvaSensorField field, unsigned value, bool alwaysModified = false);
  void UpdateEnabling();
  // A short command on the chip's worker; a failure shows `failureText`.
  void RunCommand(std::function<d2xx::Status(CTalqModell&)> command, unsigned failureText,
                  std::function<void()> succeeded = {});
  bool Polling() const;

  ConfigContext& context_;
  CChipChannel& channel_;
  CEditReplace* multiplier_ = nullptr;
  QComboBox* gain_ = nullptr;
  std::array<QCheckBox*, 5> checks_{};  // DisPgc, SInv, CInv, RInv, CompensationOff
  QLabel* current_ = nullptr;
  QLabel* highest_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* calibration_ = nullptr;
  QPushButton* store_ = nullptr;
  CStatusLED* led_ = nullptr;
  CSensorActions* actions_ = nullptr;
  bool calibrationRunning_ = false;  // as last read from the chip
  bool dataReady_ = false;
  // The temperature and calibration reads, one at a time off the window's thread: a module that
  // answers slowly or not at all never holds up the window. A tick that finds a read under way passes.
  CChipChannel polls_;
  std::unique_ptr<WindowTimers> timers_;
};

// "Measurement 1" of a channel: the newest measured or count value on the seven-segment display
// with its unit, and the chip's error, trigger and reference bits on status LEDs. Values follow
// the document's new-values hint, the LEDs its device-status hint while measuring; with measuring
// stopped both stay as they were, and a closed channel or unidentified chip blanks them.
#pragma once

#include <QLabel>
#include <QRadioButton>
#include <array>

#include "SarnixApp/controls/dialog_ex.h"
#include "SarnixApp/displays/lcd_value_grafik.h"
#include "SarnixApp/displays/measured_value_format.h"
#include "SarnixApp/displays/measurement_sources.h"
#include "SarnixApp/displays/status_led.h"
#include "SarnixApp/displays/status_lights.h"

class CGroupLine;
class CStaticGrafikInvalidate;

class CVelMeasurement1Dlg : public CDialogEx {
  Q_OBJECT

 public:
  explicit CVelMeasurement1Dlg(MeasurementSources sources, QWidget* parent = nullptr);

  // Channel 0 (Taliq) or 1 (Morva module); adapts the controls to the chip.
  void SetChannel(int channel);
  int Channel() const { return channel_; }

  // Hint 0: value format and unit; 1: status LEDs and lamps, or blank; 3: the newest value.
  void OnDocUpdate(CDocUpdateTarget* sender, int hint, void* hintObject) override;

 private:
  QWidget* CreateDisplayRow();
  QWidget* CreateChoiceRow();
  QWidget* CreateLedGroups();
  QWidget* CreateLedRow(std::size_t led, QWidget* parent);
  CGroupLine* CreateCaption(const QString& text, QWidget* parent);

  void OnValueChoice(bool measValue);
  void UpdateValueFormat();
  void ShowValue();
  void ShowStatus();
  void Blank();
  void ShowLights(const StatusLights& lights);

  MeasurementSources sources_;
  int channel_ = 0;
  MeasuredValueFormat format_ = MeasuredValueFormat::ForCountValue();
  CLCDValueGrafik display_;
  CStaticGrafikInvalidate* displayArea_ = nullptr;
  QLabel* unit_ = nullptr;
  QRadioButton* measValue_ = nullptr;
  QRadioButton* countValue_ = nullptr;
  std::array<CStatusLED*, kStatusLedCount> leds_{};
  std::array<QWidget*, kStatusLedCount> ledRows_{};
  std::array<QLabel*, kStatusLedCount> ledLabels_{};
  QWidget* triggerGroup_ = nullptr;
  _STRUCT_WERTE_CALC record_{};
  bool valueShown_ = false;  // the display holds a value of record_, not the blank
};

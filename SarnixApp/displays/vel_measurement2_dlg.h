// "Measurement 2" of a channel: the newest gain and offset controller values and ADC values of
// the cosine and sine signals, each with a range bar, and a bar for the signal vector. An ADC
// value beyond the converter's range keeps its bar red for two seconds after the last such sample,
// so a short overdrive is seen.
#pragma once

#include <QLabel>
#include <array>

#include "SarnixApp/controls/dialog_ex.h"
#include "SarnixApp/displays/measurement_sources.h"
#include "SarnixApp/displays/static_led_sensor_status.h"
#include "SarnixApp/platform/window_timers.h"

class QGridLayout;

class CVelMeasurement2Dlg : public CDialogEx {
  Q_OBJECT

 public:
  // The ADC latch timers, one per signal.
  static constexpr int kCosineLatchTimer = 256;
  static constexpr int kSineLatchTimer = 512;
  static constexpr int kLatchMilliseconds = 2000;

  // The rows, top to bottom.
  enum Row { kGainCosine, kOffsetCosine, kGainSine, kOffsetSine, kVector, kAdcCosine, kAdcSine, kRowCount };

  explicit CVelMeasurement2Dlg(MeasurementSources sources, QWidget* parent = nullptr);

  void SetChannel(int channel) { channel_ = channel; }
  int Channel() const { return channel_; }

  // Hint 1: refresh with the values held; hint 3: take the newest values, then refresh.
  void OnDocUpdate(CDocUpdateTarget* sender, int hint, void* hintObject) override;

  CStaticLEDSensorStatus& Bar(Row row) { return *bars_[row]; }
  // The row's value text; the vector row has none.
  QLabel* Value(Row row) { return values_[row]; }

 private:
  void AddRow(QGridLayout& layout, Row row);
  void Refresh();
  // The value with `decimals` and a space, written only when the text changes.
  void ShowValue(Row row, int decimals, double value);
  void ShowAdc(Row row, int timer, double value);
  void OnTimer(int id);

  MeasurementSources sources_;
  int channel_ = 0;
  std::array<CStaticLEDSensorStatus*, kRowCount> bars_{};
  std::array<QLabel*, kRowCount> values_{};
  _STRUCT_WERTE_CALC record_{};
  WindowTimers timers_{this, [this](int id) { OnTimer(id); }};  // the latch timers stop with the dialog
};

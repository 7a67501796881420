// The dialog bar under the tool bar: the chip command buttons of both channels, the sampling
// interval and the START/STOP button that switches measuring on and off.
#pragma once

#include <QFont>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <functional>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/device/talq_modell.h"
#include "SarnixApp/shell/app_settings.h"

class CTalqDialogBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCommandsPerChannel = 3;  // reset count value, reset controller, clear reference point

  CTalqDialogBar(CTalqModell& model, AcquisitionState& state, SettingsBlock& settings, QWidget* parent = nullptr);

  // A document update passed on by the view: a device change that left no channel with an
  // identified chip ends measuring, one that took a measured channel's chip away says so; then
  // every button's enabling follows the device.
  void OnUpdate(int hint);
  // Reading a channel's samples began to fail or works again. A channel whose reads fail counts
  // as lost like one whose chip went away, so an adapter pulled out ends measuring although its
  // Morva module is still listed as identified.
  void OnSampleReadChanged(int channel, bool works);
  void UpdateEnabling();

  // Asked before a new interval empties the stream files that measuring has filled; true to go
  // ahead. Without it the interval changes at once.
  void SetNewRecordingQuestion(std::function<bool()> ask) { askNewRecording_ = std::move(ask); }

  QPushButton& StartStopButton() { return *startStop_; }
  CEditReplace& IntervalField() { return *interval_; }
  QPushButton& CommandButton(int channel, int index) { return *commands_.at(channel).at(index); }

 signals:
  // Measuring was switched or the interval changed: the document restarts or stops sampling.
  void DeviceStatusChanged();
  // One of the chip command buttons: the command code for the channel's command register.
  void ChipCommand(int channel, quint8 command);
  // Measuring ended because no channel has an identified chip any more; the text says why.
  void MeasuringStopped(const QString& why);
  // A measured channel lost its chip while the other one goes on measuring.
  void ChannelLost(const QString& why);

 private:
  QWidget* CreateCommandGroup(int channel);
  QWidget* CreateMeasurementGroup();
  void ToggleMeasurement();
  void ShowMeasurementState();
  void OnIntervalChanged();
  bool ChipReady(int channel) const;
  bool AnyChipReady() const { return ChipReady(0) || ChipReady(1); }
  bool Measurable(int channel) const { return ChipReady(channel) && reading_.at(static_cast<std::size_t>(channel)); }
  QString LostReason(int channel) const;
  void FollowMeasuredChannels();

  CTalqModell& model_;
  AcquisitionState& state_;
  SettingsBlock& settings_;
  QFont groupFont_;
  QFont textFont_;
  std::array<std::array<QPushButton*, kCommandsPerChannel>, 2> commands_{};
  CEditReplace* interval_ = nullptr;
  QPushButton* startStop_ = nullptr;
  std::array<bool, 2> measured_{};  // the channels measurable at the last update while measuring
  std::array<bool, 2> reading_{true, true};  // whose sample reads work, since measuring started
  int shownMeasuring_ = -1;  // the state the button shows: 0, 1, or -1 before the first
  std::function<bool()> askNewRecording_;
};

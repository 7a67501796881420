// What the measurement dialogs read: the state the acquisition shares, the settings of the value
// display, whether a channel is open, and the newest calculated record of a channel.
#pragma once

#include <functional>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/scope/convert_record.h"
#include "SarnixApp/shell/app_settings.h"

struct MeasurementSources {
  const AcquisitionState& State;
  SettingsBlock& Settings;  // the value choice is stored in ShowValueMVAL
  std::function<bool(int channel)> ChannelOpen;
  std::function<_STRUCT_WERTE_CALC(int channel)> LastRecord;

  bool ChipReady(int channel) const { return ChannelOpen(channel) && State.ChipType.at(channel) != 0; }
};

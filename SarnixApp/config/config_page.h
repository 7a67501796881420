// The pages of the configuration dialog: the tabs in their order, then the expert pages, which
// share their chip's tab with its sensor page.
#pragma once

enum class ConfigPage {
  MorvaSensor = 0,
  TaliqSensor = 1,
  Software = 2,
  Streaming = 3,
  Register = 4,  // present only in maker mode
  MorvaExpert,
  TaliqExpert,
};

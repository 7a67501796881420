// What a document keeps and its file stores: the configuration block of both chips and the
// oscilloscope settings of both channels. A default-constructed object is a new document.
#pragma once

#include <array>
#include <cstdint>

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/scope/oszi_settings.h"

struct DocumentData {
  static constexpr std::size_t kChannelCount = 2;  // 0 Taliq chip, 1 Morva module

  std::uint8_t TalqEepId = chip::defaults::kTalqEepId;
  std::uint8_t MorvaEepId = chip::defaults::kMorvaEepId;
  chip::ChipConfigImage TalqConfig = chip::defaults::kTalqConfig;
  chip::ChipConfigImage MorvaConfig = chip::defaults::kMorvaConfig;
  std::array<chip::CfgPreset, 3> CfgPresets = chip::defaults::kCfgPresets;  // register page
  std::array<OsziChannelSettings, kChannelCount> OsziSettings{};

  void ResetToNewDocument() { *this = DocumentData{}; }

  bool operator==(const DocumentData& other) const;
};

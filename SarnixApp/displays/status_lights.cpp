#include "SarnixApp/displays/status_lights.h"

#include <algorithm>

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/res/string_table.h"

namespace {

using enum BitMeaning;
namespace bit = chip::status;

// Bits 0 … 8: the errors the "E" lamp sums up.
constexpr std::uint32_t kLampErrorBits = 0x01FF;

}  // namespace

const std::array<StatusLedInfo, kStatusLedCount> kStatusLeds = {{
    {bit::kEcGain, {Error, Error}, {ids::kTipEcGain, ids::kTipEcGain}, LedGroup::ErrorLeft},
    {bit::kEsGain, {Error, Error}, {ids::kTipEsGain, ids::kTipEsGain}, LedGroup::ErrorLeft},
    {bit::kEcOff, {Error, Error}, {ids::kTipEcOff, ids::kTipEcOff}, LedGroup::ErrorLeft},
    {bit::kEsOff, {Error, Error}, {ids::kTipEsOff, ids::kTipEsOff}, LedGroup::ErrorLeft},
    {bit::kEcAdc, {Error, Error}, {ids::kTipEcAdc, ids::kTipEcAdc}, LedGroup::ErrorLeft},
    {bit::kEsAdc, {Error, Error}, {ids::kTipEsAdc, ids::kTipEsAdc}, LedGroup::ErrorLeft},
    {bit::kEvLow, {Error, Error}, {ids::kTipEvLow, ids::kTipEvLow}, LedGroup::ErrorRight},
    {bit::kEFast, {Error, Error}, {ids::kTipEFast, ids::kTipEFast}, LedGroup::ErrorRight},
    {bit::kEAbz, {Error, Error}, {ids::kTipEAbz, ids::kTipEAdOvr}, LedGroup::ErrorRight},
    {bit::kEPgaL, {Absent, Error}, {ids::kTipEPgaL, ids::kTipEPgaL}, LedGroup::ErrorRight},
    {bit::kEPgaH, {Absent, Error}, {ids::kTipEPgaH, ids::kTipEPgaH}, LedGroup::ErrorRight},
    {bit::kTrgPin, {Event, Absent}, {ids::kTipTrgPin, ids::kTipTrgPin}, LedGroup::Trigger},
    {bit::kTrgTim, {Event, Absent}, {ids::kTipTrgTim, ids::kTipTrgTim}, LedGroup::Trigger},
    {bit::kTrgOvl, {Event, Absent}, {ids::kTipTrgOvl, ids::kTipTrgOvl}, LedGroup::Trigger},
    {bit::kZStat, {Event, Event}, {ids::kTipZStat, ids::kTipZStat}, LedGroup::Reference},
}};

std::string_view StatusLedName(const StatusLedInfo& led, int channel) {
  const auto found = std::ranges::find(chip::kStatusBits, led.Mask, &chip::StatusBitInfo::Mask);
  return channel == 0 ? found->TaliqName : found->MorvaName;
}

StatusLights LightsOfStatusWord(int channel, std::uint32_t statusWord) {
  StatusLights lights;
  if (chip::ChipTypeFromStatusWord(statusWord) == chip::kChipUnknown) return lights;
  for (std::size_t index = 0; index < kStatusLeds.size(); ++index) {
    const StatusLedInfo& led = kStatusLeds[index];
    const bool set = (statusWord & led.Mask) != 0;
    switch (led.Meaning.at(channel)) {
      case Error:
        lights.Leds[index] = set ? kLedRed : kLedGreen;
        break;
      case Event:
        lights.Leds[index] = set ? kLedGreen : kLedOff;
        break;
      case Absent:
        break;
    }
  }
  lights.ErrorLamp = (statusWord & kLampErrorBits) != 0;
  lights.ReferenceLamp = (statusWord & bit::kZStat) != 0;
  return lights;
}

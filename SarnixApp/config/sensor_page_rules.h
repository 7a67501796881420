// The rules of the two sensor pages without their widgets: which buttons can be used, which list
// entries a chip offers, how a plain-language field sits in the configuration word (through the
// field codecs, the single source of every bit), and what the Morva module's temperature and
// calibration words mean on the page.
#pragma once

#include <QString>

#include <cstdint>

#include "SarnixApp/device/chip_registers.h"

// The channel as a page sees it.
struct ChipAccess {
  bool Open = false;
  int ChipType = chip::kChipUnknown;
  bool Busy = false;  // another action runs on the channel

  // The chip can be talked to.
  bool Ready() const { return Open && ChipType != chip::kChipUnknown; }
  // ... and nothing else is talking to it.
  bool Free() const { return Ready() && !Busy; }
  // The channel can carry a transfer, identified or not: reading ID and REV of a chip that fails
  // to identify is exactly what the maker needs.
  bool Reachable() const { return Open && !Busy; }
};

// The five everyday fields of the Taliq CFG1 in the order of the page.
enum class TaliqSensorField { Irate, Zsignal, Mode, Filter, Gain };

// Filtration entries: all four on the KV-TalqM, two otherwise; the input amplitude only exists
// on the KV-Taliq (and is shown with no chip identified).
int TaliqFilterEntryCount(int chipType);
bool TaliqGainShown(int chipType);

unsigned TaliqSensorValue(std::uint32_t cfg1, int chipType, TaliqSensorField field);
std::uint32_t WithTaliqSensorValue(std::uint32_t cfg1, int chipType, TaliqSensorField field, unsigned value);

// The everyday fields of the Morva CFG1; check boxes hold 0 or 1, the multiplier 1..64.
enum class MorvaSensorField { Mult, Gain, DisPgc, SInv, CInv, RInv, CompensationOff };

unsigned MorvaSensorValue(std::uint32_t cfg1, MorvaSensorField field);
std::uint32_t WithMorvaSensorValue(std::uint32_t cfg1, MorvaSensorField field, unsigned value);

// "%d °C" for the current (bits 15-0) and highest (bits 31-16) temperature of the TEMP word.
QString CurrentTemperatureText(std::uint32_t tempWord);
QString HighestTemperatureText(std::uint32_t tempWord);

// The calibration LED: 3 green (data ready), 2 yellow (running), 1 red (a fault bit), 0 off.
int CalibrationLedState(std::uint32_t cfg1, std::uint32_t calStat);
bool CalibrationRunning(std::uint32_t cfg1);
bool CalibrationDataReady(std::uint32_t calStat);

// What the sensor pages do with a chip's EEPROM and configuration register, as plain functions
// over the device model: they run on a chip channel's worker thread and return a result that the
// page shows and applies on the user-interface thread. Every step's status is checked, the
// EEPROM's marker byte tells a stored configuration from a blank EEPROM, and nothing here touches
// the document.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/device/talq_modell.h"

// The part of the configuration image a sensor page programs and verifies: the first `Count`
// bytes of the image, with the register written afterwards.
struct SensorImagePart {
  int Channel;
  std::uint8_t Count;    // 2: the Taliq's CFG1_L, 4: the Morva module's whole CFG1
  std::size_t ComparedHalves;  // halves of a read image that decide whether the document changes
};
inline constexpr SensorImagePart kTaliqSensorPart{0, 2, 9};
inline constexpr SensorImagePart kMorvaSensorPart{1, 4, 10};

enum class EepromOutcome {
  Programmed,
  ProgramFailed,          // the EEPROM may hold the marker without the new bytes
  RegisterWriteFailed,    // programmed, but the register write afterwards failed
  Verified,
  Differs,
  ReadFailed,             // a read or verify read failed
  NothingStored,          // the marker byte is not set: a blank or foreign EEPROM
  Read,
};

struct EepromResult {
  EepromOutcome Outcome = EepromOutcome::ReadFailed;
  std::string Error;                 // the bridge's text of the failing status
  std::uint32_t EepromValue = 0;     // Differs: what the EEPROM holds
  std::uint32_t DocumentValue = 0;   // Differs: what the document holds
  chip::ChipConfigImage Image;       // Read: the whole image

  bool Failed() const;
};

// Marker byte, the part's bytes, then the register; stops at the first failure.
EepromResult ProgramSensorPart(CTalqModell& model, const SensorImagePart& part, const chip::ChipConfigImage& document,
                               const CChipChannel::Progress& progress);
// Compares the EEPROM's bytes of the part with the document's.
EepromResult VerifySensorPart(CTalqModell& model, const SensorImagePart& part, const chip::ChipConfigImage& document,
                              const CChipChannel::Progress& progress);
// The whole configuration image, once the marker byte says one is stored.
EepromResult ReadStoredImage(CTalqModell& model, int channel, const CChipChannel::Progress& progress);

// "Write Reg." of a sensor page: the Taliq's CFG1_L (16 bits), or the Morva module's CFG1 with
// the chip's own CALRUN bit, so the write neither starts nor stops a calibration.
d2xx::Status WriteSensorRegister(CTalqModell& model, const SensorImagePart& part, const chip::ChipConfigImage& document);

// Takes a read image into the document when any of the part's compared halves differs; returns
// whether the document changed.
bool AdoptReadImage(chip::ChipConfigImage& document, const chip::ChipConfigImage& read, const SensorImagePart& part);

// The message a page shows for the result; the bridge's error text on a second line.
QString EepromResultText(const EepromResult& result, const SensorImagePart& part);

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
#include <vector>

#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/device/image_differences.h"
#include "SarnixApp/device/talq_modell.h"

// The part of the configuration image a page programs and verifies: the first `Count` bytes of
// the image, with the matching registers written afterwards. The expert pages take the whole
// image; the Taliq's verifies all but its last, unnamed half.
struct ImagePart {
  int Channel;
  std::uint8_t Count;    // 2: the Taliq's CFG1_L, 4: the Morva module's whole CFG1, 20: the whole image
  std::size_t ComparedHalves;  // halves of a read image that decide whether the document changes
  std::uint8_t VerifiedCount;  // bytes Verify compares

  bool WholeImage() const { return Count == chip::ChipConfigImage::kSize; }
};
inline constexpr ImagePart kTaliqSensorPart{0, 2, 9, 2};
inline constexpr ImagePart kMorvaSensorPart{1, 4, 10, 4};
inline constexpr ImagePart kTaliqExpertPart{0, 20, 9, 18};
inline constexpr ImagePart kMorvaExpertPart{1, 20, 10, 20};

enum class EepromOutcome {
  Programmed,
  ProgramFailed,          // a write failed, or the EEPROM read back holds other bytes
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
  // Differs: the words of the verified bytes that differ, the document's value expected and the
  // EEPROM's found.
  std::vector<chip::WordDifference> Differences;
  chip::ChipConfigImage Image;       // Read: the whole image

  bool Failed() const;
};

// The part's bytes and the marker byte, read back, then the registers; stops at the first failure.
EepromResult ProgramSensorPart(CTalqModell& model, const ImagePart& part, const chip::ChipConfigImage& document,
                               const CChipChannel::Progress& progress);
// Compares the EEPROM's bytes of the part with the document's; the chip type names the fields.
EepromResult VerifySensorPart(CTalqModell& model, const ImagePart& part, const chip::ChipConfigImage& document,
                              int chipType, const CChipChannel::Progress& progress);
// The whole configuration image, once the marker byte says one is stored.
EepromResult ReadStoredImage(CTalqModell& model, int channel, const CChipChannel::Progress& progress);

// "Write Reg.": the Taliq's CFG1_L (16 bits), the Morva module's CFG1, or all five configuration
// registers; the Morva module's CFG1 always with the chip's own CALRUN bit, so the write neither
// starts nor stops a calibration.
d2xx::Status WriteSensorRegister(CTalqModell& model, const ImagePart& part, const chip::ChipConfigImage& document);

// "Read Reg." into `image`: CFG1 alone, or all five registers for a whole-image part; `image`
// keeps what was not read.
d2xx::Status ReadPartRegisters(CTalqModell& model, const ImagePart& part, chip::ChipConfigImage& image);

// Takes a read image into the document when any of the part's compared halves differs; returns
// whether the document changed.
bool AdoptReadImage(chip::ChipConfigImage& document, const chip::ChipConfigImage& read, const ImagePart& part);

// The message a page shows for the result: a difference names its register and fields, one line
// per word; the bridge's error text on a line of its own.
QString EepromResultText(const EepromResult& result);

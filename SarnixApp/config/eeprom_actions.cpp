/*
 * Implements the EEPROM and register sequences that the chip pages run as channel work, and turns
 * each result into the user's message. The sequences program an image part, verify it, read the
 * stored image, and write or read the configuration registers of a part. Each sequence reports two
 * progress steps and stops at the first failing status, returning an outcome with the model's
 * error text. Verify and read check the marker byte first, so an EEPROM that holds no marker gives
 * NothingStored instead of a comparison.
 */
#include "SarnixApp/config/eeprom_actions.h"

#include <span>

#include "SarnixApp/device/field_codecs.h"
#include "SarnixApp/res/string_table.h"

namespace {

using chip::ChipConfigImage;

// The error text comes from the model for the failing status, and EepromResultText appends it to
// the message.
EepromResult Failure(EepromOutcome outcome, CTalqModell& model, int channel, d2xx::Status status) {
  EepromResult result;
  result.Outcome = outcome;
  result.Error = model.ErrorText(channel, status);
  return result;
}

// These outcomes carry no device status, so Error stays empty and the message gets no extra line.
EepromResult Outcome(EepromOutcome outcome) {
  EepromResult result;
  result.Outcome = outcome;
  return result;
}

// 0 when the marker is set; otherwise the failing status, or kOk with `stored` false.
d2xx::Status ReadMarker(CTalqModell& model, int channel, bool& stored) {
  std::uint8_t marker = 0;
  const d2xx::Status status = model.ReadEepromBytes(channel, chip::eeprom::kIdAddress, std::span(&marker, 1));
  // When the read fails, stored stays false, and callers check the status before they look at
  // stored.
  stored = status == d2xx::kOk && marker == chip::eeprom::kIdProgrammed;
  return status;
}

}  // namespace

bool EepromResult::Failed() const {
  // Differs and NothingStored count as failures, together with the write and read failures.
  switch (Outcome) {
    case EepromOutcome::Programmed:
    case EepromOutcome::Verified:
    case EepromOutcome::Read:
      return false;
    default:
      return true;
  }
}

EepromResult ProgramSensorPart(CTalqModell& model, const ImagePart& part, const ChipConfigImage& document,
                               const CChipChannel::Progress& progress) {
  constexpr int kSteps = 2;
  // The part's bytes, the marker last, and both read back.
  d2xx::Status status = model.ProgramEepromPart(part.Channel, document, part.Count);
  // If programming fails, the sequence stops before any register is written.
  if (status != d2xx::kOk) return Failure(EepromOutcome::ProgramFailed, model, part.Channel, status);
  progress(1, kSteps);
  status = WriteSensorRegister(model, part, document);
  // The EEPROM already holds the part at this point, so a register failure has its own outcome.
  if (status != d2xx::kOk) return Failure(EepromOutcome::RegisterWriteFailed, model, part.Channel, status);
  progress(kSteps, kSteps);
  return Outcome(EepromOutcome::Programmed);
}

EepromResult VerifySensorPart(CTalqModell& model, const ImagePart& part, const ChipConfigImage& document,
                              int chipType, const CChipChannel::Progress& progress) {
  constexpr int kSteps = 2;
  bool stored = false;
  d2xx::Status status = ReadMarker(model, part.Channel, stored);
  if (status != d2xx::kOk) return Failure(EepromOutcome::ReadFailed, model, part.Channel, status);
  if (!stored) return Outcome(EepromOutcome::NothingStored);
  progress(1, kSteps);
  ChipConfigImage onEeprom;
  // Only the part's first Count bytes are read; the rest of onEeprom keeps its initial contents.
  status = model.ReadEepromBytes(part.Channel, chip::eeprom::kImageAddress, std::span(onEeprom.Bytes).first(part.Count));
  if (status != d2xx::kOk) return Failure(EepromOutcome::ReadFailed, model, part.Channel, status);
  progress(kSteps, kSteps);
  EepromResult result;
  // The comparison covers part.VerifiedCount, with channel 0 as the Taliq chip and channel 1 as
  // the Morva chip.
  result.Differences = chip::ImageDifferences(document, onEeprom, part.Channel == 0 ? chip::Chip::Taliq : chip::Chip::Morva,
                                              static_cast<chip::ChipType>(chipType), part.VerifiedCount);
  result.Outcome = result.Differences.empty() ? EepromOutcome::Verified : EepromOutcome::Differs;
  return result;
}

EepromResult ReadStoredImage(CTalqModell& model, int channel, const CChipChannel::Progress& progress) {
  constexpr int kSteps = 2;
  bool stored = false;
  d2xx::Status status = ReadMarker(model, channel, stored);
  if (status != d2xx::kOk) return Failure(EepromOutcome::ReadFailed, model, channel, status);
  if (!stored) return Outcome(EepromOutcome::NothingStored);
  progress(1, kSteps);
  EepromResult result;
  // The whole stored image is read, whatever part the caller works on.
  status = model.ReadEepromImage(channel, result.Image);
  if (status != d2xx::kOk) return Failure(EepromOutcome::ReadFailed, model, channel, status);
  progress(kSteps, kSteps);
  result.Outcome = EepromOutcome::Read;
  return result;
}

d2xx::Status WriteSensorRegister(CTalqModell& model, const ImagePart& part, const ChipConfigImage& document) {
  // A part of 2 bytes writes only the 16-bit half 0 to CFG1.
  if (part.Count == 2) return model.WriteRegister16(part.Channel, chip::reg::kCfg1, document.Half(0));
  ChipConfigImage written = document;
  // On channel 1 the chip's current CFG1 is read first and merged into the word through
  // WithChipCalRun; if that read fails, nothing is written.
  if (part.Channel == 1) {
    std::uint32_t onChip = 0;
    const d2xx::Status status = model.ReadRegister32(part.Channel, chip::reg::kCfg1, onChip);
    if (status != d2xx::kOk) return status;
    written.SetWord(chip::kImageCfg1, chip::WithChipCalRun(document.Word(chip::kImageCfg1), onChip));
  }
  // A whole image writes all configuration registers; any other part writes only the 32-bit CFG1
  // word.
  if (part.WholeImage()) return model.WriteConfigRegisters(part.Channel, written);
  return model.WriteRegister32(part.Channel, chip::reg::kCfg1, written.Word(chip::kImageCfg1));
}

d2xx::Status ReadPartRegisters(CTalqModell& model, const ImagePart& part, ChipConfigImage& image) {
  // This uses the same split as WriteSensorRegister: all registers for a whole image, otherwise
  // CFG1 alone.
  if (part.WholeImage()) return model.ReadConfigRegisters(part.Channel, image);
  std::uint32_t cfg1 = 0;
  const d2xx::Status status = model.ReadRegister32(part.Channel, chip::reg::kCfg1, cfg1);
  // On failure the image is left unchanged.
  if (status == d2xx::kOk) image.SetWord(chip::kImageCfg1, cfg1);
  return status;
}

bool AdoptReadImage(ChipConfigImage& document, const ChipConfigImage& read, const ImagePart& part) {
  // Only the first ComparedHalves halves are compared, but one difference replaces the whole
  // document. For example, with ComparedHalves 2, equal half 0 and different half 1, the document
  // becomes the read image and the result is true.
  for (std::size_t half = 0; half < part.ComparedHalves; ++half) {
    if (read.Half(half) != document.Half(half)) {
      document = read;
      return true;
    }
  }
  return false;
}

QString EepromResultText(const EepromResult& result) {
  QString text;
  switch (result.Outcome) {
    case EepromOutcome::Programmed: text = StringTableText(ids::kEepromProgrammed); break;
    case EepromOutcome::ProgramFailed: text = StringTableText(ids::kEepromWriteError); break;
    case EepromOutcome::RegisterWriteFailed: text = StringTableText(ids::kEepromProgrammedRegisterFailed); break;
    case EepromOutcome::Verified: text = StringTableText(ids::kEepromVerified); break;
    case EepromOutcome::Differs:
      text = StringTableText(ids::kEepromDiffers);
      for (const chip::WordDifference& difference : result.Differences) {
        // Each difference adds a line with its place; the format string takes Digits with Found,
        // then Digits with Expected.
        text += QLatin1Char('\n') + QString::fromStdString(chip::DifferencePlace(difference)) + QStringLiteral(": ") +
                QString::asprintf(qPrintable(StringTableText(ids::kEepromDifference)), difference.Digits,
                                  difference.Found, difference.Digits, difference.Expected);
      }
      break;
    case EepromOutcome::ReadFailed: text = StringTableText(ids::kEepromReadError); break;
    case EepromOutcome::NothingStored: text = StringTableText(ids::kEepromNothingStored); break;
    case EepromOutcome::Read: text = StringTableText(ids::kEepromReadDone); break;
  }
  // The model's error text, if any, follows on its own line.
  if (!result.Error.empty()) text += QLatin1Char('\n') + QString::fromStdString(result.Error);
  return text;
}

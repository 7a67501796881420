#include "SarnixApp/config/eeprom_actions.h"

#include <algorithm>
#include <span>

#include "SarnixApp/device/field_codecs.h"
#include "SarnixApp/res/string_table.h"

namespace {

using chip::ChipConfigImage;

EepromResult Failure(EepromOutcome outcome, CTalqModell& model, int channel, d2xx::Status status) {
  EepromResult result;
  result.Outcome = outcome;
  result.Error = model.ErrorText(channel, status);
  return result;
}

EepromResult Outcome(EepromOutcome outcome) {
  EepromResult result;
  result.Outcome = outcome;
  return result;
}

std::uint32_t PartValue(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t k = bytes.size(); k-- > 0;) value = (value << 8) | bytes[k];
  return value;
}

// 0 when the marker is set; otherwise the failing status, or kOk with `stored` false.
d2xx::Status ReadMarker(CTalqModell& model, int channel, bool& stored) {
  std::uint8_t marker = 0;
  const d2xx::Status status = model.ReadEepromBytes(channel, chip::eeprom::kIdAddress, std::span(&marker, 1));
  stored = status == d2xx::kOk && marker == chip::eeprom::kIdProgrammed;
  return status;
}

}  // namespace

bool EepromResult::Failed() const {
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
  if (status != d2xx::kOk) return Failure(EepromOutcome::ProgramFailed, model, part.Channel, status);
  progress(1, kSteps);
  status = WriteSensorRegister(model, part, document);
  if (status != d2xx::kOk) return Failure(EepromOutcome::RegisterWriteFailed, model, part.Channel, status);
  progress(kSteps, kSteps);
  return Outcome(EepromOutcome::Programmed);
}

EepromResult VerifySensorPart(CTalqModell& model, const ImagePart& part, const ChipConfigImage& document,
                              const CChipChannel::Progress& progress) {
  constexpr int kSteps = 2;
  bool stored = false;
  d2xx::Status status = ReadMarker(model, part.Channel, stored);
  if (status != d2xx::kOk) return Failure(EepromOutcome::ReadFailed, model, part.Channel, status);
  if (!stored) return Outcome(EepromOutcome::NothingStored);
  progress(1, kSteps);
  ChipConfigImage onEeprom;
  status = model.ReadEepromBytes(part.Channel, chip::eeprom::kImageAddress, std::span(onEeprom.Bytes).first(part.Count));
  if (status != d2xx::kOk) return Failure(EepromOutcome::ReadFailed, model, part.Channel, status);
  progress(kSteps, kSteps);
  EepromResult result;
  const auto eeprom = std::span(onEeprom.Bytes).first(part.VerifiedCount);
  const auto program = std::span(document.Bytes).first(part.VerifiedCount);
  if (std::equal(eeprom.begin(), eeprom.end(), program.begin())) {
    result.Outcome = EepromOutcome::Verified;
    return result;
  }
  result.Outcome = EepromOutcome::Differs;
  if (!part.WholeImage()) {
    result.EepromValue = PartValue(eeprom);
    result.DocumentValue = PartValue(program);
    return result;
  }
  std::size_t half = 0;
  while (onEeprom.Half(half) == document.Half(half)) ++half;
  result.EepromValue = onEeprom.Half(half);
  result.DocumentValue = document.Half(half);
  result.DifferingHalf = chip::ImageHalfName(part.Channel == 0 ? chip::Chip::Taliq : chip::Chip::Morva, half);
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
  status = model.ReadEepromImage(channel, result.Image);
  if (status != d2xx::kOk) return Failure(EepromOutcome::ReadFailed, model, channel, status);
  progress(kSteps, kSteps);
  result.Outcome = EepromOutcome::Read;
  return result;
}

d2xx::Status WriteSensorRegister(CTalqModell& model, const ImagePart& part, const ChipConfigImage& document) {
  if (part.Count == 2) return model.WriteRegister16(part.Channel, chip::reg::kCfg1, document.Half(0));
  ChipConfigImage written = document;
  if (part.Channel == 1) {
    std::uint32_t onChip = 0;
    const d2xx::Status status = model.ReadRegister32(part.Channel, chip::reg::kCfg1, onChip);
    if (status != d2xx::kOk) return status;
    written.SetWord(chip::kImageCfg1, chip::WithChipCalRun(document.Word(chip::kImageCfg1), onChip));
  }
  if (part.WholeImage()) return model.WriteConfigRegisters(part.Channel, written);
  return model.WriteRegister32(part.Channel, chip::reg::kCfg1, written.Word(chip::kImageCfg1));
}

d2xx::Status ReadPartRegisters(CTalqModell& model, const ImagePart& part, ChipConfigImage& image) {
  if (part.WholeImage()) return model.ReadConfigRegisters(part.Channel, image);
  std::uint32_t cfg1 = 0;
  const d2xx::Status status = model.ReadRegister32(part.Channel, chip::reg::kCfg1, cfg1);
  if (status == d2xx::kOk) image.SetWord(chip::kImageCfg1, cfg1);
  return status;
}

bool AdoptReadImage(ChipConfigImage& document, const ChipConfigImage& read, const ImagePart& part) {
  for (std::size_t half = 0; half < part.ComparedHalves; ++half) {
    if (read.Half(half) != document.Half(half)) {
      document = read;
      return true;
    }
  }
  return false;
}

QString EepromResultText(const EepromResult& result, const ImagePart& part) {
  QString text;
  switch (result.Outcome) {
    case EepromOutcome::Programmed: text = StringTableText(ids::kEepromProgrammed); break;
    case EepromOutcome::ProgramFailed: text = StringTableText(ids::kEepromWriteError); break;
    case EepromOutcome::RegisterWriteFailed: text = StringTableText(ids::kEepromProgrammedRegisterFailed); break;
    case EepromOutcome::Verified: text = StringTableText(ids::kEepromVerified); break;
    case EepromOutcome::Differs: {
      const int digits = part.WholeImage() ? 4 : 2 * part.Count;
      const QString where = result.DifferingHalf.empty() ? QString() : QString::fromStdString(result.DifferingHalf) + QStringLiteral(": ");
      text = StringTableText(ids::kEepromDiffers) + QLatin1Char('\n') + where +
             QString::asprintf(qPrintable(StringTableText(ids::kEepromDifference)), digits, result.EepromValue,
                               digits, result.DocumentValue);
      break;
    }
    case EepromOutcome::ReadFailed: text = StringTableText(ids::kEepromReadError); break;
    case EepromOutcome::NothingStored: text = StringTableText(ids::kEepromNothingStored); break;
    case EepromOutcome::Read: text = StringTableText(ids::kEepromReadDone); break;
  }
  if (!result.Error.empty()) text += QLatin1Char('\n') + QString::fromStdString(result.Error);
  return text;
}

/*
 * Converts between the sensor pages' list and check-box choices and the raw CFG1 words of the
 * Taliq and Morva chips. Every conversion decodes and re-encodes through the chip field codecs; no
 * bit position is written here. A Taliq read decodes the word and picks one field. A Taliq write
 * first finds which bits a field owns by encoding each value the field can take, so every other
 * bit keeps its raw state. Morva reads and writes go through the decoded field struct, and the
 * temperature and calibration helpers turn Morva status words into page text and an LED state.
 */
#include "SarnixApp/config/sensor_page_rules.h"

#include "SarnixApp/device/field_codecs.h"
#include "SarnixApp/displays/status_lights.h"

namespace {

using chip::ChipType;

// Only a cast with no range check, so an unknown chip number reaches the codecs as it is.
ChipType AsChipType(int chipType) { return static_cast<ChipType>(chipType); }

// Returns a reference so one switch serves both reading and writing a field. Gain is also the
// fallback for any value outside the enum.
unsigned& TaliqFieldOf(chip::TalqCfg1Fields& fields, TaliqSensorField field) {
  switch (field) {
    case TaliqSensorField::Irate: return fields.Irate;
    case TaliqSensorField::Zsignal: return fields.Zsignal;
    case TaliqSensorField::Mode: return fields.Mode;
    case TaliqSensorField::Filter: return fields.Filter;
    case TaliqSensorField::Gain: break;
  }
  return fields.Gain;
}

// The number of values a field can take; WithTaliqSensorValue encodes 0 to count-1 to find the
// field's bits. Only Filter depends on the chip type.
unsigned TaliqValueCount(TaliqSensorField field, int chipType) {
  switch (field) {
    case TaliqSensorField::Irate: return chip::kIrateNames.size();
    case TaliqSensorField::Zsignal: return chip::kZsignalNames.size();
    case TaliqSensorField::Mode: return chip::kModeNames.size();
    case TaliqSensorField::Filter: return static_cast<unsigned>(TaliqFilterEntryCount(chipType));
    case TaliqSensorField::Gain: break;
  }
  return chip::kTalqGainNames.size();
}

// Whole degrees only; for example, 23 becomes "23 °C".
QString TemperatureText(std::int32_t degrees) { return QStringLiteral("%1 \u00B0C").arg(degrees); }

}  // namespace

int TaliqFilterEntryCount(int chipType) { return chipType == chip::kChipKvTalqM ? 4 : 2; }

bool TaliqGainShown(int chipType) { return chipType != chip::kChipKvTalqM; }

unsigned TaliqSensorValue(std::uint32_t cfg1, int chipType, TaliqSensorField field) {
  chip::TalqCfg1Fields fields = chip::DecodeTalqCfg1(cfg1, AsChipType(chipType));
  return TaliqFieldOf(fields, field);
}

std::uint32_t WithTaliqSensorValue(std::uint32_t cfg1, int chipType, TaliqSensorField field, unsigned value) {
  // Encoding all decoded fields would also tidy the others (a store bit without its active bit
  // is dropped), so only the bits this field can take are replaced: the codecs tell which, by
  // encoding each of the field's values.
  chip::TalqCfg1Fields fields = chip::DecodeTalqCfg1(cfg1, AsChipType(chipType));
  // Each call overwrites the chosen field in the shared decoded copy and encodes against the
  // original cfg1, so bits the codec does not model come from cfg1.
  const auto encoded = [&](unsigned fieldValue) {
    TaliqFieldOf(fields, field) = fieldValue;
    return chip::EncodeTalqCfg1(fields, cfg1, AsChipType(chipType));
  };
  // Example: a two-bit field whose values 0 to 3 encode the low bits as 00, 01, 10 and 11 XORs to
  // 01, 10 and 11 against the encoding of 0. Their OR is 11, the field's mask. A field with a
  // single value gives a mask of 0, and the word is returned unchanged.
  const std::uint32_t first = encoded(0);
  std::uint32_t fieldBits = 0;
  for (unsigned other = 1; other < TaliqValueCount(field, chipType); ++other) fieldBits |= first ^ encoded(other);
  // Only the masked bits come from the new encoding; all other bits are copied from cfg1
  // untouched.
  return (cfg1 & ~fieldBits) | (encoded(value) & fieldBits);
}

// A value outside the enum reads as 0.
unsigned MorvaSensorValue(std::uint32_t cfg1, MorvaSensorField field) {
  const chip::MorvaCfg1Fields fields = chip::DecodeMorvaCfg1(cfg1);
  switch (field) {
    case MorvaSensorField::Mult: return fields.Mult;
    case MorvaSensorField::Gain: return fields.Gain;
    case MorvaSensorField::DisPgc: return fields.DisPgc;
    case MorvaSensorField::SInv: return fields.SInv;
    case MorvaSensorField::CInv: return fields.CInv;
    case MorvaSensorField::RInv: return fields.RInv;
    case MorvaSensorField::CompensationOff: return fields.CompensationOff;
  }
  return 0;
}

// Any nonzero value sets a check-box field. Unlike the Taliq write, the whole decoded struct is
// encoded back against cfg1.
std::uint32_t WithMorvaSensorValue(std::uint32_t cfg1, MorvaSensorField field, unsigned value) {
  chip::MorvaCfg1Fields fields = chip::DecodeMorvaCfg1(cfg1);
  switch (field) {
    case MorvaSensorField::Mult: fields.Mult = value; break;
    case MorvaSensorField::Gain: fields.Gain = value; break;
    case MorvaSensorField::DisPgc: fields.DisPgc = value != 0; break;
    case MorvaSensorField::SInv: fields.SInv = value != 0; break;
    case MorvaSensorField::CInv: fields.CInv = value != 0; break;
    case MorvaSensorField::RInv: fields.RInv = value != 0; break;
    case MorvaSensorField::CompensationOff: fields.CompensationOff = value != 0; break;
  }
  return chip::EncodeMorvaCfg1(fields, cfg1);
}

// The current temperature is the signed kTempCurrent field of the TEMP word; the highest
// temperature uses kTempHighest in the same way.
QString CurrentTemperatureText(std::uint32_t tempWord) {
  return TemperatureText(chip::kTempCurrent.GetSigned(tempWord));
}

QString HighestTemperatureText(std::uint32_t tempWord) {
  return TemperatureText(chip::kTempHighest.GetSigned(tempWord));
}

bool CalibrationRunning(std::uint32_t cfg1) { return chip::DecodeMorvaCfg1(cfg1).CalRun; }

bool CalibrationDataReady(std::uint32_t calStat) { return (calStat & chip::kCalStatReady) != 0; }

// The checks run in priority order. Ready beats running, and running beats a fault. For example, a
// calStat with both the ready bit and an error bit set shows green.
int CalibrationLedState(std::uint32_t cfg1, std::uint32_t calStat) {
  if (CalibrationDataReady(calStat)) return kLedGreen;
  if (CalibrationRunning(cfg1)) return kLedYellow;
  if ((calStat & chip::kCalStatErrors) != 0) return kLedRed;
  return kLedOff;
}

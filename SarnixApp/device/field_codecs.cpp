/*
 * Converts each configuration word of the Taliq and Morva chips to the field structs the pages
 * edit, and back. Decoder and encoder read the same BitField positions. Each encoder starts from
 * the word now in the image and overwrites only its own fields, so unused and variant-specific
 * bits survive a round trip. Shared helpers handle the six paired error fields of Taliq CFG1 and
 * the controller fields that both chips keep in CFG2. The second half lists the same masks by the
 * names the pages show, for code that must tell which field a changed bit belongs to.
 */
#include "SarnixApp/device/field_codecs.h"

#include <array>
#include <cmath>
#include <numbers>

namespace chip {
namespace {

// Taliq CFG1.
constexpr BitField kIrate{0, 4};
constexpr BitField kZsignal{4, 2};
constexpr BitField kMode{6, 2};
constexpr BitField kTpp{8, 3};
constexpr BitField kFilterGlitch{11, 1};      // KV-TalqM only
constexpr BitField kFilterHysteresis{12, 1};
constexpr BitField kTrgSlp{13, 1};
constexpr BitField kTalqGain{14, 2};          // KV-Taliq only
constexpr BitField kHld{22, 1};
constexpr BitField kLedMode{23, 1};
constexpr BitField kLpf{30, 1};               // KV-Taliq only

// IRATE codes 13-15 have no name; they show as "1000".
constexpr unsigned kIrateFallback = 2;

// ZSIGNAL codes in bits 5-4 by value: DISABLE sets bit 5, "1 PULSE" clears both, "4 PULSE" sets
// bit 4. Bit 5 wins when both are set.
constexpr unsigned kZsignalDisable = 0;
constexpr unsigned kZsignalOnePulse = 1;
constexpr unsigned kZsignalFourPulse = 2;
// The encoder indexes this array with the Zsignal value, so its order must match the three
// constants above.
constexpr std::array<std::uint32_t, 3> kZsignalCodes = {0b10, 0b00, 0b01};

// The error fields in bit order k = 0..5; field k owns active bit 16 + k and store bit 24 + k.
constexpr std::array<ErrorMode TalqCfg1Fields::*, 6> kErrorFields = {
    &TalqCfg1Fields::EvLow, &TalqCfg1Fields::EAdc,  &TalqCfg1Fields::EFast,
    &TalqCfg1Fields::EAbz,  &TalqCfg1Fields::EGain, &TalqCfg1Fields::EOff};
// For example, EvLow (k = 0) owns bits 16 and 24, and EOff (k = 5) owns bits 21 and 29.
constexpr unsigned kFirstActiveBit = 16;
constexpr unsigned kFirstStoreBit = 24;

// Taliq CFG2.
constexpr BitField kTimer{0, 8};
constexpr BitField kVt{8, 2};
constexpr BitField kSync{10, 5};
constexpr BitField kAsync{15, 1};
// Six bits hold -32..31: GetSigned reads raw 0x3F as -1 and raw 0x20 as -32.
constexpr BitField kPhase{24, 6};  // two's complement
constexpr BitField kPhBer{30, 1};

// Controller fields at the same place in the CFG2 of both chips.
constexpr BitField kDisCtl{16, 1};
constexpr BitField kGainCtl{17, 2};
constexpr BitField kOffsCtl{19, 2};

// Morva CFG1.
constexpr BitField kMorvaGain{12, 4};
constexpr BitField kSInv{16, 1};
constexpr BitField kCInv{17, 1};
constexpr BitField kRInv{18, 1};
constexpr BitField kDisPgc{19, 1};
constexpr BitField kCompensationOff{23, 1};
constexpr BitField kMult{24, 6};  // Mult - 1
// Bit 31 lies in CFG1's top byte. That byte is the only one the calibration toggle writes
// (kCalRunToggleAddress is CFG1 + 3).
constexpr BitField kCalRun{31, 1};

// Morva register 0x1C.
constexpr BitField kRefpOffs{0, 16};  // two's complement
constexpr BitField kPhCorr{16, 16};   // two's complement

// This is 2^17: PhCorr / 131072 is the tangent of the correction. The 16-bit field reaches only
// ±32767/131072 ≈ ±0.25, which is about ±14.04°.
constexpr double kPhCorrScale = 131072.0;

// Without its active bit an error field is off, whatever its store bit says.
ErrorMode DecodeErrorField(std::uint32_t cfg1, unsigned k) {
  // For example, EAdc (k = 1) with bits 17 and 25 set decodes as Store, and with bit 25 alone it
  // decodes as None.
  if (!BitField{kFirstActiveBit + k, 1}.Get(cfg1)) return ErrorMode::None;
  return BitField{kFirstStoreBit + k, 1}.Get(cfg1) ? ErrorMode::Store : ErrorMode::Active;
}

std::uint32_t EncodeErrorField(std::uint32_t cfg1, unsigned k, ErrorMode mode) {
  // Store sets the active bit as well, because the decoder reads a store bit without its active
  // bit as None. None clears both bits.
  const bool active = mode == ErrorMode::Active || mode == ErrorMode::Store;
  const bool store = mode == ErrorMode::Store;
  cfg1 = BitField{kFirstActiveBit + k, 1}.Set(cfg1, active);
  return BitField{kFirstStoreBit + k, 1}.Set(cfg1, store);
}

unsigned DecodeZsignal(std::uint32_t cfg1) {
  const std::uint32_t code = kZsignal.Get(cfg1);
  // Bit 5 is tested first, so 0b11 reads as DISABLE and 0b00 reads as 1 PULSE.
  if (code & kZsignalCodes[kZsignalDisable]) return kZsignalDisable;
  return code & kZsignalCodes[kZsignalFourPulse] ? kZsignalFourPulse : kZsignalOnePulse;
}

// Values outside the list (never produced by the pages) write the code of "1 PULSE".
std::uint32_t ZsignalCode(unsigned value) {
  return value < kZsignalCodes.size() ? kZsignalCodes[value] : kZsignalCodes[kZsignalOnePulse];
}

// This is templated because TalqCfg2Fields and MorvaCfg2Fields both have DisCtl, GainCtl and
// OffsCtl, and both chips keep these at bits 20-16 of CFG2.
template <typename Fields>
void DecodeControllers(std::uint32_t cfg2, Fields& fields) {
  fields.DisCtl = kDisCtl.Get(cfg2);
  fields.GainCtl = kGainCtl.Get(cfg2);
  fields.OffsCtl = kOffsCtl.Get(cfg2);
}

template <typename Fields>
std::uint32_t EncodeControllers(const Fields& fields, std::uint32_t cfg2) {
  cfg2 = kDisCtl.Set(cfg2, fields.DisCtl);
  cfg2 = kGainCtl.Set(cfg2, fields.GainCtl);
  return kOffsCtl.Set(cfg2, fields.OffsCtl);
}

}  // namespace

TalqCfg1Fields DecodeTalqCfg1(std::uint32_t cfg1, ChipType chipType) {
  const bool talqM = chipType == kChipKvTalqM;
  TalqCfg1Fields fields;
  const unsigned irate = kIrate.Get(cfg1);
  // Codes past the end of kIrateNames become index kIrateFallback, so the page always gets a valid
  // list index. Encoding the fields again then writes 2 in place of the raw code.
  fields.Irate = irate < kIrateNames.size() ? irate : kIrateFallback;
  fields.Zsignal = DecodeZsignal(cfg1);
  fields.Mode = kMode.Get(cfg1);
  fields.Tpp = kTpp.Get(cfg1);
  // The hysteresis bit is index bit 0, so the KV-Taliq's one-bit filter keeps the same indices.
  fields.Filter = kFilterHysteresis.Get(cfg1) | (talqM ? kFilterGlitch.Get(cfg1) << 1 : 0);
  fields.TrgSlp = kTrgSlp.Get(cfg1);
  for (unsigned k = 0; k < kErrorFields.size(); ++k) {
    fields.*kErrorFields[k] = DecodeErrorField(cfg1, k);
  }
  fields.Hld = kHld.Get(cfg1);
  fields.LedMode = kLedMode.Get(cfg1);
  if (!talqM) {
    fields.Gain = kTalqGain.Get(cfg1);
    fields.Lpf = kLpf.Get(cfg1);
  }
  return fields;
}

std::uint32_t EncodeTalqCfg1(const TalqCfg1Fields& fields, std::uint32_t currentCfg1,
                             ChipType chipType) {
  const bool talqM = chipType == kChipKvTalqM;
  // Starting from the current word keeps the bits that no field owns, and on the KV-TalqM it also
  // keeps bits 15-14 and 30.
  std::uint32_t cfg1 = currentCfg1;
  cfg1 = kIrate.Set(cfg1, fields.Irate);
  cfg1 = kZsignal.Set(cfg1, ZsignalCode(fields.Zsignal));
  cfg1 = kMode.Set(cfg1, fields.Mode);
  cfg1 = kTpp.Set(cfg1, fields.Tpp);
  // Set keeps only bit 0 of Filter, masked to the field's one-bit width. On the KV-TalqM, bit 1 of
  // Filter goes to bit 11 further down.
  cfg1 = kFilterHysteresis.Set(cfg1, fields.Filter);
  cfg1 = kTrgSlp.Set(cfg1, fields.TrgSlp);
  for (unsigned k = 0; k < kErrorFields.size(); ++k) {
    cfg1 = EncodeErrorField(cfg1, k, fields.*kErrorFields[k]);
  }
  cfg1 = kHld.Set(cfg1, fields.Hld);
  cfg1 = kLedMode.Set(cfg1, fields.LedMode);
  if (talqM) {
    cfg1 = kFilterGlitch.Set(cfg1, fields.Filter >> 1);
  } else {
    cfg1 = kTalqGain.Set(cfg1, fields.Gain);
    cfg1 = kLpf.Set(cfg1, fields.Lpf);
  }
  return cfg1;
}

TalqCfg2Fields DecodeTalqCfg2(std::uint32_t cfg2) {
  TalqCfg2Fields fields;
  fields.Timer = kTimer.Get(cfg2);
  fields.Vt = kVt.Get(cfg2);
  fields.Sync = kSync.Get(cfg2);
  fields.Async = kAsync.Get(cfg2);
  DecodeControllers(cfg2, fields);
  fields.Phase = kPhase.GetSigned(cfg2);
  fields.PhBer = kPhBer.Get(cfg2);
  return fields;
}

std::uint32_t EncodeTalqCfg2(const TalqCfg2Fields& fields, std::uint32_t currentCfg2) {
  std::uint32_t cfg2 = currentCfg2;
  cfg2 = kTimer.Set(cfg2, fields.Timer);
  cfg2 = kVt.Set(cfg2, fields.Vt);
  cfg2 = kSync.Set(cfg2, fields.Sync);
  cfg2 = kAsync.Set(cfg2, fields.Async);
  cfg2 = EncodeControllers(fields, cfg2);
  // The cast keeps the two's complement bits and Set masks them to six, so -1 is written as 0x3F.
  cfg2 = kPhase.Set(cfg2, static_cast<std::uint32_t>(fields.Phase));
  return kPhBer.Set(cfg2, fields.PhBer);
}

MorvaCfg1Fields DecodeMorvaCfg1(std::uint32_t cfg1) {
  MorvaCfg1Fields fields;
  fields.Gain = kMorvaGain.Get(cfg1);
  fields.SInv = kSInv.Get(cfg1);
  fields.CInv = kCInv.Get(cfg1);
  fields.RInv = kRInv.Get(cfg1);
  fields.DisPgc = kDisPgc.Get(cfg1);
  fields.CompensationOff = kCompensationOff.Get(cfg1);
  // Raw 0 decodes as Mult 1, and raw 63 decodes as Mult 64.
  fields.Mult = kMult.Get(cfg1) + 1;
  fields.CalRun = kCalRun.Get(cfg1);
  return fields;
}

std::uint32_t EncodeMorvaCfg1(const MorvaCfg1Fields& fields, std::uint32_t currentCfg1) {
  std::uint32_t cfg1 = currentCfg1;
  cfg1 = kMorvaGain.Set(cfg1, fields.Gain);
  cfg1 = kSInv.Set(cfg1, fields.SInv);
  cfg1 = kCInv.Set(cfg1, fields.CInv);
  cfg1 = kRInv.Set(cfg1, fields.RInv);
  cfg1 = kDisPgc.Set(cfg1, fields.DisPgc);
  cfg1 = kCompensationOff.Set(cfg1, fields.CompensationOff);
  // CalRun is not written: bit 31 of the current word passes through unchanged, and only the
  // calibration toggle functions change it.
  return kMult.Set(cfg1, fields.Mult - 1);
}

MorvaCfg2Fields DecodeMorvaCfg2(std::uint32_t cfg2, std::uint32_t reg1C) {
  MorvaCfg2Fields fields;
  DecodeControllers(cfg2, fields);
  fields.RefpOffs = kRefpOffs.GetSigned(reg1C);
  fields.PhCorr = kPhCorr.GetSigned(reg1C);
  return fields;
}

MorvaCfg2Words EncodeMorvaCfg2(const MorvaCfg2Fields& fields, std::uint32_t currentCfg2) {
  // Starts from 0 instead of a current word, because the two fields fill all 32 bits.
  std::uint32_t reg1C = kRefpOffs.Set(0, static_cast<std::uint32_t>(fields.RefpOffs));
  reg1C = kPhCorr.Set(reg1C, static_cast<std::uint32_t>(fields.PhCorr));
  return {EncodeControllers(fields, currentCfg2), reg1C};
}

// For example, phase 20 is 10° with PhBer and 5° without it, and -32 with PhBer is -16°.
double TalqPhaseDegrees(int phase, bool phBer) { return phase * (phBer ? 0.5 : 0.25); }

double MorvaPhaseDegrees(int phCorr) {
  // Takes the arctangent in radians and converts it to degrees. For example, 13107 gives
  // atan(≈0.1) ≈ 5.71°.
  return std::atan(phCorr / kPhCorrScale) * 180.0 / std::numbers::pi;
}

std::uint8_t CalRunToggleByte(std::uint32_t cfg1) {
  // The XOR flips only bit 31, and the top byte is then taken whole. For example, cfg1 0x05000000
  // (Mult 6, not running) gives 0x85, and cfg1 0x85000000 gives 0x05.
  return static_cast<std::uint8_t>(
      ExtractRegister(cfg1 ^ kCalRun.Mask(), kCalRunToggleAddress, 8));
}

std::uint8_t CalRunByte(std::uint32_t cfg1, bool run) {
  // For example, with run true, both 0x05000000 and 0x85000000 give 0x85.
  return static_cast<std::uint8_t>(ExtractRegister(kCalRun.Set(cfg1, run ? 1 : 0), kCalRunToggleAddress, 8));
}

std::uint32_t WithChipCalRun(std::uint32_t documentCfg1, std::uint32_t chipCfg1) {
  // Only bit 31 comes from the chip; every other bit comes from the document.
  return kCalRun.Set(documentCfg1, kCalRun.Get(chipCfg1));
}

namespace {

constexpr std::uint32_t ErrorFieldMask(unsigned k) {
  // For example, k = 0 gives 0x01010000 (bits 16 and 24).
  return BitField{kFirstActiveBit + k, 1}.Mask() | BitField{kFirstStoreBit + k, 1}.Mask();
}

// The KV-Taliq table gives FILTER bit 12 alone and includes GAIN and LPF. The KV-TalqM table below
// widens FILTER to bits 12-11 and drops both fields, as the codecs above do for each variant.
constexpr std::array<NamedField, 16> kTaliqCfg1Fields = {{
    {"IRATE", kIrate.Mask()}, {"ZSIGNAL", kZsignal.Mask()}, {"MODE", kMode.Mask()}, {"TPP", kTpp.Mask()},
    {"FILTER", kFilterHysteresis.Mask()}, {"TRGSLP", kTrgSlp.Mask()}, {"GAIN", kTalqGain.Mask()},
    {"EVLOW", ErrorFieldMask(0)}, {"EADC", ErrorFieldMask(1)}, {"EFAST", ErrorFieldMask(2)},
    {"EABZ", ErrorFieldMask(3)}, {"EGAIN", ErrorFieldMask(4)}, {"EOFF", ErrorFieldMask(5)},
    {"HLD", kHld.Mask()}, {"LEDMODE", kLedMode.Mask()}, {"LPF", kLpf.Mask()},
}};
constexpr std::array<NamedField, 14> kTalqMCfg1Fields = {{
    {"IRATE", kIrate.Mask()}, {"ZSIGNAL", kZsignal.Mask()}, {"MODE", kMode.Mask()}, {"TPP", kTpp.Mask()},
    {"FILTER", kFilterGlitch.Mask() | kFilterHysteresis.Mask()}, {"TRGSLP", kTrgSlp.Mask()},
    {"EVLOW", ErrorFieldMask(0)}, {"EADC", ErrorFieldMask(1)}, {"EFAST", ErrorFieldMask(2)},
    {"EABZ", ErrorFieldMask(3)}, {"EGAIN", ErrorFieldMask(4)}, {"EOFF", ErrorFieldMask(5)},
    {"HLD", kHld.Mask()}, {"LEDMODE", kLedMode.Mask()},
}};
constexpr std::array<NamedField, 9> kTaliqCfg2Fields = {{
    {"TIMER", kTimer.Mask()}, {"VT", kVt.Mask()}, {"SYNC", kSync.Mask()}, {"ASYNC", kAsync.Mask()},
    {"DISCTL", kDisCtl.Mask()}, {"GAINCTL", kGainCtl.Mask()}, {"OFFSCTL", kOffsCtl.Mask()},
    {"PHASE", kPhase.Mask()}, {"PHBER", kPhBer.Mask()},
}};
constexpr std::array<NamedField, 8> kMorvaCfg1Fields = {{
    {"GAIN", kMorvaGain.Mask()}, {"SINV", kSInv.Mask()}, {"CINV", kCInv.Mask()}, {"RINV", kRInv.Mask()},
    {"DISPGC", kDisPgc.Mask()}, {"compensation off", kCompensationOff.Mask()}, {"MULT", kMult.Mask()},
    {"CALRUN", kCalRun.Mask()},
}};
constexpr std::array<NamedField, 3> kMorvaCfg2Fields = {{
    {"DISCTL", kDisCtl.Mask()}, {"GAINCTL", kGainCtl.Mask()}, {"OFFSCTL", kOffsCtl.Mask()},
}};
constexpr std::array<NamedField, 2> kCntrlGFields = {{{"CNTRLG_COS", kCntrlGCos.Mask()}, {"CNTRLG_SIN", kCntrlGSin.Mask()}}};
constexpr std::array<NamedField, 2> kCntrlOFields = {{{"CNTRLO_COS", kCntrlOCos.Mask()}, {"CNTRLO_SIN", kCntrlOSin.Mask()}}};
// No codec above reads register 0x1C of the Taliq chips; these entries only give its low 16 bits a
// name for each variant.
constexpr std::array<NamedField, 1> kTalqMReg1CFields = {{{"PHASE", 0xFFFFu}}};
constexpr std::array<NamedField, 1> kTaliqReg1CFields = {{{"RSV", 0xFFFFu}}};
constexpr std::array<NamedField, 2> kMorvaReg1CFields = {{{"REFP_OFFS", kRefpOffs.Mask()}, {"PH_CORR", kPhCorr.Mask()}}};

}  // namespace

// The chip type matters only for CFG1 and register 0x1C of the Taliq. CFG2 tells only Morva from
// Taliq, and CNTRLG and CNTRLO are the same for every chip.
std::span<const NamedField> ConfigWordFields(Chip chip, ChipType chipType, std::size_t word) {
  const bool talqM = chipType == kChipKvTalqM;
  switch (word) {
    case kImageCfg1:
      if (chip == Chip::Morva) return kMorvaCfg1Fields;
      // The explicit spans give both branches of the conditional one type, because the two arrays
      // differ in length.
      return talqM ? std::span<const NamedField>(kTalqMCfg1Fields) : std::span<const NamedField>(kTaliqCfg1Fields);
    case kImageCfg2:
      return chip == Chip::Morva ? std::span<const NamedField>(kMorvaCfg2Fields) : std::span<const NamedField>(kTaliqCfg2Fields);
    case kImageCntrlG: return kCntrlGFields;
    case kImageCntrlO: return kCntrlOFields;
    case kImageReg1C:
      if (chip == Chip::Morva) return kMorvaReg1CFields;
      return talqM ? std::span<const NamedField>(kTalqMReg1CFields) : std::span<const NamedField>(kTaliqReg1CFields);
    // Any other word index gets an empty span, so no fields are named for it.
    default: return {};
  }
}

}  // namespace chip

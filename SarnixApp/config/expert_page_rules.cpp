/*
 * Describes every expert field of each chip in a table: its label, group, kind, range, tip and a
 * pair of functions that read and write it in the configuration image. The function pairs come
 * from templates over one member of a codec's decoded record: decode the word, read or set the
 * member, encode it again. The page builds its controls from ExpertFields, shows values through
 * Get and applies edits through WithExpertField. WithExpertField limits each edit to the bits the
 * field owns. Visibility, list length and the Taliq's last word depend on the chip type, and the
 * phase texts turn the phase bits into degrees.
 */
#include "SarnixApp/config/expert_page_rules.h"

#include <array>
#include <type_traits>

#include "SarnixApp/device/field_codecs.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/decimal_point.h"

namespace {

using chip::ChipConfigImage;
using chip::ChipType;
using chip::kImageCfg1;
using chip::kImageCfg2;
using chip::kImageReg1C;
using Kind = ExpertFieldKind;

// One accessor pair per codec; `Member` names the field in the codec's decoded record.
template <auto Member>
int GetTalq1(const ChipConfigImage& image, ChipType type) {
  // Only the Taliq CFG1 codec takes the chip type; the other codecs ignore it.
  return static_cast<int>(chip::DecodeTalqCfg1(image.Word(kImageCfg1), type).*Member);
}
template <auto Member>
void EncodeTalq1(ChipConfigImage& image, ChipType type, int value) {
  chip::TalqCfg1Fields fields = chip::DecodeTalqCfg1(image.Word(kImageCfg1), type);
  // fields.*Member yields an lvalue reference type, so the reference is removed to get the
  // member's own type for the cast.
  fields.*Member = static_cast<std::remove_reference_t<decltype(fields.*Member)>>(value);
  // The encoder also gets the word as it stands, not just the record.
  image.SetWord(kImageCfg1, chip::EncodeTalqCfg1(fields, image.Word(kImageCfg1), type));
}

template <auto Member>
int GetTalq2(const ChipConfigImage& image, ChipType) {
  return static_cast<int>(chip::DecodeTalqCfg2(image.Word(kImageCfg2)).*Member);
}
template <auto Member>
void EncodeTalq2(ChipConfigImage& image, ChipType, int value) {
  chip::TalqCfg2Fields fields = chip::DecodeTalqCfg2(image.Word(kImageCfg2));
  fields.*Member = static_cast<std::remove_reference_t<decltype(fields.*Member)>>(value);
  image.SetWord(kImageCfg2, chip::EncodeTalqCfg2(fields, image.Word(kImageCfg2)));
}

template <auto Member>
int GetMorva1(const ChipConfigImage& image, ChipType) {
  return static_cast<int>(chip::DecodeMorvaCfg1(image.Word(kImageCfg1)).*Member);
}
template <auto Member>
void EncodeMorva1(ChipConfigImage& image, ChipType, int value) {
  chip::MorvaCfg1Fields fields = chip::DecodeMorvaCfg1(image.Word(kImageCfg1));
  fields.*Member = static_cast<std::remove_reference_t<decltype(fields.*Member)>>(value);
  image.SetWord(kImageCfg1, chip::EncodeMorvaCfg1(fields, image.Word(kImageCfg1)));
}

template <auto Member>
int GetMorva2(const ChipConfigImage& image, ChipType) {
  // The Morva CFG2 record is decoded from both the CFG2 and the REG1C word.
  return static_cast<int>(chip::DecodeMorvaCfg2(image.Word(kImageCfg2), image.Word(kImageReg1C)).*Member);
}
template <auto Member>
void EncodeMorva2(ChipConfigImage& image, ChipType, int value) {
  chip::MorvaCfg2Fields fields = chip::DecodeMorvaCfg2(image.Word(kImageCfg2), image.Word(kImageReg1C));
  fields.*Member = static_cast<std::remove_reference_t<decltype(fields.*Member)>>(value);
  // Encoding it gives both words back, and both are written.
  const chip::MorvaCfg2Words words = chip::EncodeMorvaCfg2(fields, image.Word(kImageCfg2));
  image.SetWord(kImageCfg2, words.Cfg2);
  image.SetWord(kImageReg1C, words.Reg1C);
}

template <std::size_t N>
constexpr ExpertFieldInfo List(std::string_view name, int group, const std::array<std::string_view, N>& items,
                               unsigned tip, decltype(ExpertFieldInfo::Get) get,
                               decltype(ExpertFieldInfo::Encode) encode) {
  // The range is 0..N-1, one code per item; for example, four names give 0..3.
  return {name, group, Kind::List, 0, static_cast<int>(N) - 1, items, tip, get, encode};
}
constexpr ExpertFieldInfo Check(std::string_view name, int group, unsigned tip, decltype(ExpertFieldInfo::Get) get,
                                decltype(ExpertFieldInfo::Encode) encode) {
  // A check box is a field with range 0..1.
  return {name, group, Kind::Check, 0, 1, {}, tip, get, encode};
}
constexpr ExpertFieldInfo Number(std::string_view name, int group, int minimum, int maximum, unsigned tip,
                                 decltype(ExpertFieldInfo::Get) get, decltype(ExpertFieldInfo::Encode) encode) {
  return {name, group, Kind::Number, minimum, maximum, {}, tip, get, encode};
}

using T1 = chip::TalqCfg1Fields;
using T2 = chip::TalqCfg2Fields;
using M1 = chip::MorvaCfg1Fields;
using M2 = chip::MorvaCfg2Fields;

// The user sets PHASE within -20..20, although the bit field holds -32..31.
constexpr int kPhaseLimit = 20;

// The group numbers index kTaliqGroups: 0 is CFG1_L, 1 is CFG1_H and 2 is CFG2. Table order is row
// order on the page.
const std::array kTaliqFields = std::to_array<ExpertFieldInfo>({
    List("GAIN", 0, chip::kTalqGainNames, ids::kTipCfgGain, GetTalq1<&T1::Gain>, EncodeTalq1<&T1::Gain>),
    List("TRGSLP", 0, chip::kTrgSlpNames, ids::kTipCfgTrgSlp, GetTalq1<&T1::TrgSlp>, EncodeTalq1<&T1::TrgSlp>),
    List("FILTER", 0, chip::kFilterNames, ids::kTipCfgFilter, GetTalq1<&T1::Filter>, EncodeTalq1<&T1::Filter>),
    List("MODE", 0, chip::kModeNames, ids::kTipCfgMode, GetTalq1<&T1::Mode>, EncodeTalq1<&T1::Mode>),
    List("ZSIGNAL", 0, chip::kZsignalNames, ids::kTipCfgZsignal, GetTalq1<&T1::Zsignal>, EncodeTalq1<&T1::Zsignal>),
    List("TPP", 0, chip::kTppNames, ids::kTipCfgTpp, GetTalq1<&T1::Tpp>, EncodeTalq1<&T1::Tpp>),
    List("IRATE", 0, chip::kIrateNames, ids::kTipCfgIrate, GetTalq1<&T1::Irate>, EncodeTalq1<&T1::Irate>),
    Check("LPF", 1, ids::kTipCfgLpf, GetTalq1<&T1::Lpf>, EncodeTalq1<&T1::Lpf>),
    List("EOFF", 1, chip::kErrorModeNames, ids::kTipCfgEOff, GetTalq1<&T1::EOff>, EncodeTalq1<&T1::EOff>),
    List("EGAIN", 1, chip::kErrorModeNames, ids::kTipCfgEGain, GetTalq1<&T1::EGain>, EncodeTalq1<&T1::EGain>),
    List("EABZ", 1, chip::kErrorModeNames, ids::kTipCfgEAbz, GetTalq1<&T1::EAbz>, EncodeTalq1<&T1::EAbz>),
    List("EFAST", 1, chip::kErrorModeNames, ids::kTipCfgEFast, GetTalq1<&T1::EFast>, EncodeTalq1<&T1::EFast>),
    List("EADC", 1, chip::kErrorModeNames, ids::kTipCfgEAdc, GetTalq1<&T1::EAdc>, EncodeTalq1<&T1::EAdc>),
    List("EVLOW", 1, chip::kErrorModeNames, ids::kTipCfgEvLow, GetTalq1<&T1::EvLow>, EncodeTalq1<&T1::EvLow>),
    Check("LEDMODE", 1, ids::kTipCfgLedMode, GetTalq1<&T1::LedMode>, EncodeTalq1<&T1::LedMode>),
    Check("HLD", 1, ids::kTipCfgHld, GetTalq1<&T1::Hld>, EncodeTalq1<&T1::Hld>),
    Check("PHBER", 2, ids::kTipCfgPhBer, GetTalq2<&T2::PhBer>, EncodeTalq2<&T2::PhBer>),
    Number("PHASE", 2, -kPhaseLimit, kPhaseLimit, ids::kTipCfgPhase, GetTalq2<&T2::Phase>, EncodeTalq2<&T2::Phase>),
    List("OFFSCTL", 2, chip::kControllerSpeedNames, ids::kTipCfgOffsCtl, GetTalq2<&T2::OffsCtl>, EncodeTalq2<&T2::OffsCtl>),
    List("GAINCTL", 2, chip::kControllerSpeedNames, ids::kTipCfgGainCtl, GetTalq2<&T2::GainCtl>, EncodeTalq2<&T2::GainCtl>),
    Check("DISCTL", 2, ids::kTipCfgDisCtl, GetTalq2<&T2::DisCtl>, EncodeTalq2<&T2::DisCtl>),
    Check("ASYNC", 2, ids::kTipCfgAsync, GetTalq2<&T2::Async>, EncodeTalq2<&T2::Async>),
    Number("SYNC", 2, 0, 31, ids::kTipCfgSync, GetTalq2<&T2::Sync>, EncodeTalq2<&T2::Sync>),
    List("VT", 2, chip::kVtNames, ids::kTipCfgVt, GetTalq2<&T2::Vt>, EncodeTalq2<&T2::Vt>),
    Number("TIMER", 2, 0, 255, ids::kTipCfgTimer, GetTalq2<&T2::Timer>, EncodeTalq2<&T2::Timer>),
});

// The groups are 0 for CFG1 and 1 for CFG2, indexing kMorvaGroups.
const std::array kMorvaFields = std::to_array<ExpertFieldInfo>({
    Number("MULT", 0, 1, 64, ids::kTipMorvaMult, GetMorva1<&M1::Mult>, EncodeMorva1<&M1::Mult>),
    Check("DISPGC", 0, ids::kTipMorvaDisPgc, GetMorva1<&M1::DisPgc>, EncodeMorva1<&M1::DisPgc>),
    Check("RINV", 0, ids::kTipMorvaRInv, GetMorva1<&M1::RInv>, EncodeMorva1<&M1::RInv>),
    Check("CINV", 0, ids::kTipMorvaCInv, GetMorva1<&M1::CInv>, EncodeMorva1<&M1::CInv>),
    Check("SINV", 0, ids::kTipMorvaSInv, GetMorva1<&M1::SInv>, EncodeMorva1<&M1::SInv>),
    List("GAIN", 0, chip::kMorvaGainNames, ids::kTipMorvaGain, GetMorva1<&M1::Gain>, EncodeMorva1<&M1::Gain>),
    Number("PH_CORR", 1, -32768, 32767, ids::kTipMorvaPhCorr, GetMorva2<&M2::PhCorr>, EncodeMorva2<&M2::PhCorr>),
    Number("REFP_OFFS", 1, -32768, 32767, ids::kTipMorvaRefpOffs, GetMorva2<&M2::RefpOffs>, EncodeMorva2<&M2::RefpOffs>),
    List("OFFSCTL", 1, chip::kControllerSpeedNames, ids::kTipCfgOffsCtl, GetMorva2<&M2::OffsCtl>, EncodeMorva2<&M2::OffsCtl>),
    List("GAINCTL", 1, chip::kControllerSpeedNames, ids::kTipCfgGainCtl, GetMorva2<&M2::GainCtl>, EncodeMorva2<&M2::GainCtl>),
    Check("DISCTL", 1, ids::kTipCfgDisCtl, GetMorva2<&M2::DisCtl>, EncodeMorva2<&M2::DisCtl>),
});

constexpr std::array<std::string_view, 3> kTaliqGroups = {
    "Parameter CFG1 Register (CFG1_L)", "Parameter CFG1 Register (CFG1_H)", "Parameter CFG2 Register"};
constexpr std::array<std::string_view, 2> kMorvaGroups = {"Parameter CFG1 Register", "Parameter CFG2 Register"};

bool IsTaliqField(const ExpertFieldInfo& field) {
  // Names such as GAIN, OFFSCTL and DISCTL occur in both tables, so membership is decided by
  // address. A copied entry would fail this test.
  return &field >= kTaliqFields.data() && &field < kTaliqFields.data() + kTaliqFields.size();
}

}  // namespace

std::span<const ExpertFieldInfo> ExpertFields(chip::Chip chip) {
  // The span views the namespace-scope array, so element addresses stay stable for the page's
  // pointers.
  if (chip == chip::Chip::Taliq) return kTaliqFields;
  return kMorvaFields;
}

const ExpertFieldInfo* FindExpertField(chip::Chip chip, std::string_view name) {
  for (const ExpertFieldInfo& field : ExpertFields(chip)) {
    // Returns the first match by name, or nullptr when the chip has no such field.
    if (field.Name == name) return &field;
  }
  return nullptr;
}

std::span<const std::string_view> ExpertGroupTitles(chip::Chip chip) {
  if (chip == chip::Chip::Taliq) return kTaliqGroups;
  return kMorvaGroups;
}

bool ExpertFieldShown(const ExpertFieldInfo& field, chip::ChipType chipType) {
  // GAIN and LPF of the Taliq page exist only on the KV-Taliq.
  return chipType != chip::kChipKvTalqM || !IsTaliqField(field) || (field.Name != "GAIN" && field.Name != "LPF");
}

int ExpertListEntryCount(const ExpertFieldInfo& field, chip::ChipType chipType) {
  // On any type other than kChipKvTalqM, FILTER offers only its first two codes.
  if (IsTaliqField(field) && field.Name == "FILTER" && chipType != chip::kChipKvTalqM) return 2;
  return static_cast<int>(field.Items.size());
}

// Returns a copy of the image in which only the bits owned by the field take the value's encoding;
// every other byte and bit is taken from the input image.
chip::ChipConfigImage WithExpertField(const ChipConfigImage& image, ChipType chipType, const ExpertFieldInfo& field,
                                      int value) {
  const auto encoded = [&](int fieldValue) {
    ChipConfigImage copy = image;
    field.Encode(copy, chipType, fieldValue);
    return copy;
  };
  // The field's own bits are those some value of its range changes.
  const ChipConfigImage first = encoded(field.Minimum);
  std::array<std::uint8_t, ChipConfigImage::kSize> mask{};
  for (int other = field.Minimum + 1; other <= field.Maximum; ++other) {
    const ChipConfigImage next = encoded(other);
    for (std::size_t k = 0; k < mask.size(); ++k) mask[k] |= first.Bytes[k] ^ next.Bytes[k];
  }
  const ChipConfigImage wanted = encoded(value);
  ChipConfigImage result = image;
  for (std::size_t k = 0; k < mask.size(); ++k) {
    // Each byte takes the field's bits from the wanted encoding and keeps the rest from the image.
    result.Bytes[k] = static_cast<std::uint8_t>((image.Bytes[k] & ~mask[k]) | (wanted.Bytes[k] & mask[k]));
  }
  return result;
}

std::size_t ExpertWordCount(chip::Chip chip) {
  // The Taliq page shows one half fewer than the image holds.
  return chip == chip::Chip::Taliq ? ChipConfigImage::kHalfCount - 1 : ChipConfigImage::kHalfCount;
}

std::string_view ExpertReg1CLabel(chip::ChipType chipType) {
  // On kChipKvTalqM the last Taliq word is labeled PHASE:, and on any other type RSV:.
  return chipType == chip::kChipKvTalqM ? "PHASE:" : "RSV:";
}

bool ExpertReg1CShown(chip::ChipType chipType, bool makerMode) {
  return chipType == chip::kChipKvTalqM || makerMode;
}

QString TaliqPhaseText(const ChipConfigImage& image) {
  const chip::TalqCfg2Fields fields = chip::DecodeTalqCfg2(image.Word(kImageCfg2));
  // The degrees come from both PHASE and PHBER, with two decimals, a degree sign and the locale's
  // decimal point.
  return StringTableText(ids::kPhaseCorrectionValue) +
         LocalizeDecimalPoint(QString::asprintf(" = %.2f\u00B0", chip::TalqPhaseDegrees(fields.Phase, fields.PhBer)));
}

QString MorvaPhaseText(const ChipConfigImage& image) {
  // The Morva degrees come from PH_CORR alone, decoded across CFG2 and REG1C, with no string-table
  // prefix.
  const chip::MorvaCfg2Fields fields = chip::DecodeMorvaCfg2(image.Word(kImageCfg2), image.Word(kImageReg1C));
  return LocalizeDecimalPoint(QString::asprintf("= %.2f\u00B0", chip::MorvaPhaseDegrees(fields.PhCorr)));
}

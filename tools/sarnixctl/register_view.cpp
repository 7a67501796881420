/*
 * Turns a chip configuration image into report nodes, either as raw words in hexadecimal under
 * their register names or as the decoded fields of each word. TaliqFields and MorvaFields run the
 * chip library's decoders on the image words. They build one field group per word, and ByWord
 * places the five groups in word order under the names from ImageWordName. Named turns a field's
 * code into its name from the value list, and Bit turns a flag into 0 or 1. RegisterName is a
 * separate lookup in the register table and needs no image.
 */
#include "tools/sarnixctl/register_view.h"

#include <algorithm>
#include <utility>

#include "SarnixApp/device/field_codecs.h"
#include "SarnixApp/device/image_differences.h"

namespace sarnixctl {
namespace {

// The value's name from its list; the lists pad some names with leading spaces for alignment.
template <std::size_t Size>
Node Named(const std::array<std::string_view, Size>& names, unsigned index) {
  // A code past the end of the list, such as 9 in a list of 8 names, is shown as "code 9" instead
  // of indexing out of range.
  if (index >= Size) return Node("code " + std::to_string(index));
  std::string_view name = names[index];
  // find_first_not_of returns npos for a name made only of spaces, and min clamps that to the
  // size. remove_prefix then never goes past the end, and such a name becomes empty.
  name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
  return Node(name);
}

// Flags become the integers 1 and 0, so text shows digits rather than the yes/no used for bool
// nodes, and JSON shows numbers rather than true/false.
Node Bit(bool set) { return Node(set ? 1 : 0); }

void AddErrorFields(Node& fields, const chip::TalqCfg1Fields& cfg1) {
  // The six error-mode fields, in the order they appear in the report, each named through the same
  // error-mode list.
  const std::pair<std::string_view, chip::ErrorMode> errors[] = {
      {"EVLOW", cfg1.EvLow}, {"EADC", cfg1.EAdc},   {"EFAST", cfg1.EFast},
      {"EABZ", cfg1.EAbz},   {"EGAIN", cfg1.EGain}, {"EOFF", cfg1.EOff},
  };
  for (const auto& [name, mode] : errors) {
    fields.Add(std::string(name), Named(chip::kErrorModeNames, static_cast<unsigned>(mode)));
  }
}

Node TaliqCfg1(std::uint32_t word, chip::ChipType chipType) {
  const auto cfg1 = chip::DecodeTalqCfg1(word, chipType);
  // On the KvTalqM variant the GAIN and LPF fields are left out of the report.
  const bool talqM = chipType == chip::kChipKvTalqM;
  Node fields;
  fields.Add("IRATE", Named(chip::kIrateNames, cfg1.Irate))
      .Add("ZSIGNAL", Named(chip::kZsignalNames, cfg1.Zsignal))
      .Add("MODE", Named(chip::kModeNames, cfg1.Mode))
      .Add("TPP", Named(chip::kTppNames, cfg1.Tpp))
      .Add("FILTER", Named(chip::kFilterNames, cfg1.Filter))
      .Add("TRGSLP", Named(chip::kTrgSlpNames, cfg1.TrgSlp));
  if (!talqM) fields.Add("GAIN", Named(chip::kTalqGainNames, cfg1.Gain));
  AddErrorFields(fields, cfg1);
  fields.Add("HLD", Bit(cfg1.Hld)).Add("LEDMODE", Bit(cfg1.LedMode));
  if (!talqM) fields.Add("LPF", Bit(cfg1.Lpf));
  return fields;
}

Node TaliqCfg2(std::uint32_t word) {
  const auto cfg2 = chip::DecodeTalqCfg2(word);
  Node fields;
  // TIMER, SYNC and PHASE are plain numbers. phase_degrees is derived from PHASE and PHBER
  // together and printed with two decimals.
  fields.Add("TIMER", cfg2.Timer)
      .Add("VT", Named(chip::kVtNames, cfg2.Vt))
      .Add("SYNC", cfg2.Sync)
      .Add("ASYNC", Bit(cfg2.Async))
      .Add("DISCTL", Bit(cfg2.DisCtl))
      .Add("GAINCTL", Named(chip::kControllerSpeedNames, cfg2.GainCtl))
      .Add("OFFSCTL", Named(chip::kControllerSpeedNames, cfg2.OffsCtl))
      .Add("PHASE", cfg2.Phase)
      .Add("PHBER", Bit(cfg2.PhBer))
      .Add("phase_degrees", Fixed{chip::TalqPhaseDegrees(cfg2.Phase, cfg2.PhBer), 2});
  return fields;
}

// The gain and offset controller words have the same layout on both chips.
Node ControllerFields(const chip::ChipConfigImage& image, chip::Chip chip, std::size_t word) {
  const std::uint32_t value = image.Word(word);
  // Half 2*word and half 2*word+1 are the two 16-bit halves of this word. Their names come from
  // the chip's half-name table; the first name labels the Cos field and the second the Sin field.
  const std::string cosName(chip::ImageHalfName(chip, 2 * word));
  const std::string sinName(chip::ImageHalfName(chip, 2 * word + 1));
  Node fields;
  // The gain controller's halves are read unsigned, and any other word passed here (the offset
  // controller) is read as signed fields.
  if (word == chip::kImageCntrlG) {
    fields.Add(cosName, chip::kCntrlGCos.Get(value)).Add(sinName, chip::kCntrlGSin.Get(value));
  } else {
    fields.Add(cosName, chip::kCntrlOCos.GetSigned(value)).Add(sinName, chip::kCntrlOSin.GetSigned(value));
  }
  return fields;
}

Node MorvaCfg1(std::uint32_t word) {
  const auto cfg1 = chip::DecodeMorvaCfg1(word);
  Node fields;
  fields.Add("GAIN", Named(chip::kMorvaGainNames, cfg1.Gain))
      .Add("SINV", Bit(cfg1.SInv))
      .Add("CINV", Bit(cfg1.CInv))
      .Add("RINV", Bit(cfg1.RInv))
      .Add("DISPGC", Bit(cfg1.DisPgc))
      .Add("compensation_off", Bit(cfg1.CompensationOff))
      .Add("MULT", cfg1.Mult)
      .Add("CALRUN", Bit(cfg1.CalRun));
  return fields;
}

// One group of fields per configuration word, under the word's register name.
Node ByWord(std::array<Node, chip::ChipConfigImage::kWordCount> groups) {
  Node fields;
  // Group i is added under the name of word i, so callers must pass the groups in the image's word
  // order.
  for (std::size_t word = 0; word < groups.size(); ++word) fields.Add(std::string(chip::ImageWordName(word)), std::move(groups[word]));
  return fields;
}

}  // namespace

// Linear scan in which the first row with a matching address, and a matching width when one is
// given, wins. Without a width, an address that has rows of several widths yields whichever of
// those rows comes first.
std::optional<std::string_view> RegisterName(std::uint8_t address, std::optional<unsigned> widthBits) {
  for (const auto& row : chip::kRegisterTable) {
    if (row.Address == address && (!widthBits || row.Width == *widthBits)) return row.Name;
  }
  return std::nullopt;
}

Node ImageWords(const chip::ChipConfigImage& image) {
  Node words;
  for (std::size_t word = 0; word < chip::ChipConfigImage::kWordCount; ++word) {
    // Eight digits show the full 32-bit word, so 0xABCD is shown as 0x0000ABCD in text; JSON gets
    // the plain number.
    words.Add(std::string(chip::ImageWordName(word)), Hex{image.Word(word), 8});
  }
  return words;
}

Node TaliqFields(const chip::ChipConfigImage& image, chip::ChipType chipType) {
  // Bits 15-0 of register 0x1C are one word, named after what the variant uses it for.
  Node reg1C;
  // Only the half at index 2 * kImageReg1C is shown, as four hex digits.
  reg1C.Add(chipType == chip::kChipKvTalqM ? "PHASE" : "RSV", Hex{image.Half(2 * chip::kImageReg1C), 4});
  return ByWord({TaliqCfg1(image.Word(chip::kImageCfg1), chipType), TaliqCfg2(image.Word(chip::kImageCfg2)),
                 ControllerFields(image, chip::Chip::Taliq, chip::kImageCntrlG),
                 ControllerFields(image, chip::Chip::Taliq, chip::kImageCntrlO), std::move(reg1C)});
}

Node MorvaFields(const chip::ChipConfigImage& image) {
  // DecodeMorvaCfg2 reads two image words, so its result is split here. The controller settings go
  // under the cfg2 word, while RefpOffs and PhCorr go under the half names of the 0x1C word.
  const auto cfg2 = chip::DecodeMorvaCfg2(image.Word(chip::kImageCfg2), image.Word(chip::kImageReg1C));
  Node cfg2Fields;
  cfg2Fields.Add("DISCTL", Bit(cfg2.DisCtl))
      .Add("GAINCTL", Named(chip::kControllerSpeedNames, cfg2.GainCtl))
      .Add("OFFSCTL", Named(chip::kControllerSpeedNames, cfg2.OffsCtl));
  Node reg1C;
  reg1C.Add(std::string(chip::ImageHalfName(chip::Chip::Morva, 2 * chip::kImageReg1C)), cfg2.RefpOffs)
      .Add(std::string(chip::ImageHalfName(chip::Chip::Morva, 2 * chip::kImageReg1C + 1)), cfg2.PhCorr)
      .Add("phase_correction_degrees", Fixed{chip::MorvaPhaseDegrees(cfg2.PhCorr), 2});
  // The groups are passed in the same positions as for the Taliq chip, because ByWord names each
  // one by its index.
  return ByWord({MorvaCfg1(image.Word(chip::kImageCfg1)), std::move(cfg2Fields),
                 ControllerFields(image, chip::Chip::Morva, chip::kImageCntrlG),
                 ControllerFields(image, chip::Chip::Morva, chip::kImageCntrlO), std::move(reg1C)});
}

}  // namespace sarnixctl

/*
 * Checks the register tables at compile time and answers name lookups over them. The two
 * static_asserts stop the build if a row's maximum disagrees with its width or if the programming
 * chunks leave a gap, overlap or stop short of the image. Name lookups in the command and register
 * tables ignore case, using ASCII-only lowering. ImageHalfName picks the per-chip label of one of
 * the ten 16-bit image halves.
 */
#include "SarnixApp/device/chip_registers.h"

#include <algorithm>

namespace chip {
namespace {

// Every row's maximum is the largest value of its width.
constexpr bool MaximaMatchWidths() {
  return std::ranges::all_of(kRegisterTable, [](const RegisterInfo& row) {
    // Width 16 gives 0xFFFF; width 32 gives 0xFFFFFFFF, because Mask shifts a 64-bit one.
    return row.Maximum == BitField{0, row.Width}.Mask();
  });
}
static_assert(MaximaMatchWidths());

// Programming covers the image once, in order, without gaps.
constexpr bool ChunksCoverTheImage() {
  std::size_t next = 0;
  for (const eeprom::ImageChunk& chunk : eeprom::kProgramChunks) {
    // Each chunk must start where the previous one ended: the eight 2-byte pieces reach offset 16,
    // and {16, 4} ends at 20, which equals kSize.
    if (chunk.Offset != next) return false;
    next += chunk.Count;
  }
  return next == ChipConfigImage::kSize;
}
static_assert(ChunksCoverTheImage());

struct ImageHalfNames {
  std::string_view Taliq;
  std::string_view Morva;
};

// Row i names half i, so the Taliq's empty tenth name makes ImageHalfName return an empty text for
// it.
constexpr std::array<ImageHalfNames, ChipConfigImage::kHalfCount> kImageHalfNames = {{
    {"CFG1_L", "CFG1_L"},
    {"CFG1_H", "CFG1_H"},
    {"CFG2_L", "CFG2_L"},
    {"CFG2_H", "CFG2_H"},
    {"CNTRLG_COS", "CNTRLG_COS"},
    {"CNTRLG_SIN", "CNTRLG_SIN"},
    {"CNTRLO_COS", "CNTRLO_COS"},
    {"CNTRLO_SIN", "CNTRLO_SIN"},
    {"PHASE/RSV", "REFP_OFFS"},
    {"", "PH_CORR"},
}};

constexpr char LowerAscii(char c) {
  // Only A-Z are lowered; every other byte is compared unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view ChipTypeName(ChipType type) {
  switch (type) {
    case kChipKvTaliq:
      return "KV-Taliq";
    case kChipKvTalqM:
      return "KV-TalqM";
    case kChipUnknown:
      break;
  }
  return {};
}

std::string_view ChannelChipName(int channel, int chipType) {
  // The unknown check comes first, so an unidentified chip on channel 1 is reported as "unknown",
  // not as the Morva module.
  if (chipType == kChipUnknown) return "unknown";
  if (channel == 1) return "Morva module";
  const std::string_view name = ChipTypeName(static_cast<ChipType>(chipType));
  return name.empty() ? "unknown" : name;
}

ChipType ChipTypeFromStatusWord(std::uint32_t statusWord) {
  // Bits 20-23 are the upper four bits of ID/REV in the status word.
  switch (kChipIdBits.Get(statusWord)) {
    case kChipIdTaliq:
      return kChipKvTaliq;
    case kChipIdTalqM:
      return kChipKvTalqM;
    default:
      return kChipUnknown;
  }
}

std::optional<CommandInfo> FindCommand(std::string_view name) {
  const auto sameName = [name](const CommandInfo& command) {
    return std::ranges::equal(command.Name, name, {}, LowerAscii, LowerAscii);
  };
  const auto found = std::ranges::find_if(kCommands, sameName);
  if (found == kCommands.end()) return std::nullopt;
  return *found;
}

std::optional<RegisterInfo> FindRegister(std::string_view name) {
  const auto sameName = [name](const RegisterInfo& row) {
    // The Custom row has no address, so "custom" finds nothing.
    return row.Address.has_value() && std::ranges::equal(row.Name, name, {}, LowerAscii, LowerAscii);
  };
  const auto found = std::ranges::find_if(kRegisterTable, sameName);
  if (found == kRegisterTable.end()) return std::nullopt;
  return *found;
}

std::string_view ImageHalfName(Chip chip, std::size_t index) {
  // Index 10 or above gives the same empty text as an unnamed half.
  if (index >= kImageHalfNames.size()) return {};
  const ImageHalfNames& names = kImageHalfNames[index];
  return chip == Chip::Taliq ? names.Taliq : names.Morva;
}

}  // namespace chip

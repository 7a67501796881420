/*
 * Compares two configuration images word by word. For each word that differs, it finds the
 * register name in kRegisterTable and the fields whose bits changed through the masks of
 * ConfigWordFields. DifferencePlace joins these into the text that a failed verify shows.
 */
#include "SarnixApp/device/image_differences.h"

#include <algorithm>

#include "SarnixApp/device/field_codecs.h"

namespace chip {

std::string_view ImageWordName(std::size_t word) {
  const std::uint8_t address = kConfigRegisters.at(word);
  const auto row = std::ranges::find_if(kRegisterTable, [address](const RegisterInfo& info) { return info.Address == address; });
  // A register missing from kRegisterTable gives an empty name.
  return row != kRegisterTable.end() ? row->Name : std::string_view{};
}

std::vector<WordDifference> ImageDifferences(const ChipConfigImage& expected, const ChipConfigImage& found, Chip chip,
                                             ChipType chipType, std::size_t comparedBytes) {
  std::vector<WordDifference> differences;
  comparedBytes = std::min(comparedBytes, ChipConfigImage::kSize);
  for (std::size_t word = 0; 4 * word < comparedBytes; ++word) {
    // The last word may be partial. For example, with comparedBytes 6, word 1 compares 2 bytes,
    // uses mask 0xFFFF and shows 4 digits.
    const std::size_t bytes = std::min<std::size_t>(4, comparedBytes - 4 * word);
    // Shifting 1u by 32 is undefined, which is why 4 bytes get the full mask directly.
    const std::uint32_t compared = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    const std::uint32_t wanted = expected.Word(word) & compared;
    const std::uint32_t got = found.Word(word) & compared;
    if (wanted == got) continue;
    WordDifference difference{word, wanted, got, static_cast<int>(2 * bytes), {}};
    for (const NamedField& field : ConfigWordFields(chip, chipType, word)) {
      // A field is listed when any of its bits differ. A difference only in bits that no field
      // owns lists no fields.
      if ((field.Mask & (wanted ^ got)) != 0) difference.Fields.push_back(field.Name);
    }
    differences.push_back(std::move(difference));
  }
  return differences;
}

std::string DifferencePlace(const WordDifference& difference) {
  const std::string_view name = ImageWordName(difference.Word);
  std::string place(name);
  std::string_view separator = " [";
  for (std::string_view field : difference.Fields) {
    if (field == name) continue;  // a word that is one field
    place += std::string(separator) + std::string(field);
    separator = ", ";
  }
  // The bracket is closed only when a field changed the separator. For example, IRATE and MODE in
  // CFG1 give "CFG1 [IRATE, MODE]", and no fields give "CFG1".
  if (separator != " [") place += ']';
  return place;
}

}  // namespace chip

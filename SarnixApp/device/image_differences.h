// Where two configuration images differ, word by word, with the registers and fields concerned:
// what a failed EEPROM verify tells, in the monitor and on the command line alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SarnixApp/device/chip_registers.h"

namespace chip {

// The register name of configuration word `word` of the image (CFG1 ... RSV).
std::string_view ImageWordName(std::size_t word);

struct WordDifference {
  std::size_t Word;
  std::uint32_t Expected;  // of the compared bytes only
  std::uint32_t Found;
  int Digits;  // hexadecimal digits of the compared bytes of the word
  std::vector<std::string_view> Fields;  // the named fields whose bits differ
};

// The words of the first `comparedBytes` bytes of the images that differ, with their fields as
// `chip` and its variant name them.
std::vector<WordDifference> ImageDifferences(const ChipConfigImage& expected, const ChipConfigImage& found, Chip chip,
                                             ChipType chipType, std::size_t comparedBytes = ChipConfigImage::kSize);

// "CFG1 [IRATE, MODE]": the register and, when any is named, the differing fields.
std::string DifferencePlace(const WordDifference& difference);

}  // namespace chip

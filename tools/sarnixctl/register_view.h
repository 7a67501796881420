// Registers and configuration words as the reports show them: names from the register table and
// the decoded fields with the names of their value lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "SarnixApp/device/chip_registers.h"
#include "tools/sarnixctl/report.h"

namespace sarnixctl {

// The register table's name of the register at `address`, of `widthBits` when given.
std::optional<std::string_view> RegisterName(std::uint8_t address, std::optional<unsigned> widthBits = {});

// The five words by register name.
Node ImageWords(const chip::ChipConfigImage& image);
// Decoded fields per register: the Taliq chip's as its variant has them, the Morva module's.
Node TaliqFields(const chip::ChipConfigImage& image, chip::ChipType chipType);
Node MorvaFields(const chip::ChipConfigImage& image);

}  // namespace sarnixctl

// Software SPI over asynchronous bit-bang: the pin patterns of one SPI word, and the decoding of
// the chip's answer from the pin samples the bridge chip returns, one per pattern byte.
// Pure functions: no bus, no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vosklib/common/spi_word.h"

namespace bitbang {

// Pins of the low byte: bit 0 clock, bit 1 data to the chip, bit 2 data from the chip (input),
// bit 3 chip select (active low); bits 4-7 outputs held low.
inline constexpr std::uint8_t kPinDirections = 0xFB;
// One pin state with the chip select high: a pause, and the idle level.
inline constexpr std::uint8_t kPause = 0x08;

inline constexpr std::size_t kWordPatternSize = 36;
using WordPattern = std::array<std::uint8_t, kWordPatternSize>;

// Select with the clock low; per bit, most significant first, the data with the clock low, then
// the clock high with the data held (SPI mode 0); clock and data low; deselect for two states.
WordPattern EncodeWord(bridge::SpiWord word);

// The register value of an answered read: after the RD0 word, the read-continue word brings bits
// 15-0 and the empty word bits 31-16, one bit per sample with the clock high. Empty until the
// samples reach the end of the empty word. The first sample predates the transfer and is skipped.
std::optional<std::uint32_t> DecodeRegisterAnswer(std::span<const std::uint8_t> samples);

// How many samples came before the first one with the chip selected: the held pins the bridge
// sampled before the transfer's first pattern byte; all of them while none shows it selected yet.
std::size_t SamplesBeforeSelect(std::span<const std::uint8_t> samples);

// The chip's 16-bit answer during a single word.
std::optional<std::uint16_t> DecodeWordAnswer(std::span<const std::uint8_t> samples);

}  // namespace bitbang

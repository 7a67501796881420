// The 16-bit SPI word of the chips' register protocol. First byte: bits 7-5 the word type, bit 4
// set when a hardware address (HWA) follows in bits 3-0; second byte: register address or data.
#pragma once

#include <cstdint>

namespace bridge {

enum class WordType : std::uint8_t {
  Address = 0x80,
  Data = 0xA0,
  Rd0 = 0xC0,           // loads the register into the chip's holding register
  ReadContinue = 0xE0,  // answered with the low half; the word after it with the high half
  Empty = 0x00,
};

// The HWA argument value that addresses the chip without a hardware address.
inline constexpr std::uint8_t kNoHardwareAddress = 255;

struct SpiWord {
  std::uint8_t first;
  std::uint8_t second;
};

constexpr SpiWord MakeWord(WordType type, std::uint8_t hwa, std::uint8_t second = 0) {
  const std::uint8_t hwaBits =
      hwa == kNoHardwareAddress ? 0 : static_cast<std::uint8_t>(0x10 | (hwa & 0x0F));
  return {static_cast<std::uint8_t>(static_cast<std::uint8_t>(type) | hwaBits), second};
}

}  // namespace bridge

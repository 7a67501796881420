// How the adapter wires the SPI bus to the low pin byte of each bridge channel.
#pragma once

#include <cstdint>

namespace sim::pins {

inline constexpr std::uint8_t kClock = 0x01;
inline constexpr std::uint8_t kDataOut = 0x02;     // to the chip
inline constexpr std::uint8_t kDataIn = 0x04;      // from the chip: the only input
inline constexpr std::uint8_t kChipSelect = 0x08;  // active low

}  // namespace sim::pins

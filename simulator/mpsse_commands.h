// The opcodes of the MPSSE command processor as FTDI's AN_108 lists them: which command each one
// is on which bridge chip, and how many bytes follow it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

enum class MpsseCommand {
  ShiftData,     // 0x10-0x3F: length, then the data bytes of a write
  ShiftTms,      // 0x4A, 0x4B, 0x6A, 0x6B, 0x6E, 0x6F: length, TMS bits with the data-out level in bit 7
  SetLowByte,    // 0x80 / 0x82: value, direction
  SetHighByte,
  ReadLowByte,   // 0x81 / 0x83
  ReadHighByte,
  LoopBack,      // 0x84 on, 0x85 off
  SetDivisor,    // 0x86: divisor low, high
  SendImmediate, // 0x87
  WaitForGpio,   // 0x88 until GPIOL1 is high, 0x89 until low
  DivideBy5,     // 0x8A off, 0x8B on
  ThreePhase,    // 0x8C on, 0x8D off
  ClockBits,     // 0x8E: n - 1; no data
  ClockBytes,    // 0x8F: n - 1 low, high; n x 8 clocks, no data
  ClockUntilGpio,       // 0x94 until GPIOL1 is high, 0x95 until low
  Adaptive,             // 0x96 on, 0x97 off
  ClockBytesUntilGpio,  // 0x9C / 0x9D: as 0x8F, ending early once GPIOL1 is high / low
  OpenDrain,            // 0x9E (FT232H): low and high byte of the open-drain mask
  Ignored,       // bit 7 clear and no shifting command: skipped without an answer
  BadCommand,    // bit 7 set and unknown to the chip: answered with 0xFA and the opcode
};

// Opcode bits of the shifting commands.
namespace shift {
inline constexpr std::uint8_t kWriteOnFalling = 0x01;
inline constexpr std::uint8_t kBitMode = 0x02;
inline constexpr std::uint8_t kReadOnFalling = 0x04;
inline constexpr std::uint8_t kLsbFirst = 0x08;
inline constexpr std::uint8_t kWriteData = 0x10;
inline constexpr std::uint8_t kReadData = 0x20;
inline constexpr std::uint8_t kWriteTms = 0x40;
}  // namespace shift

struct MpsseOpcode {
  MpsseCommand command;
  std::size_t header;  // the opcode and its fixed parameter bytes (without the data of a write)
  // Switches: whether the opcode turns its feature on; waits: whether it waits for GPIOL1 high.
  bool on = false;
};

MpsseOpcode DecodeMpsseOpcode(std::uint8_t opcode, std::uint32_t deviceType);

// The FT2232H, FT4232H and FT232H: a 60 MHz MPSSE core and the high-speed commands.
bool IsHighSpeedChip(std::uint32_t deviceType);

}  // namespace sim

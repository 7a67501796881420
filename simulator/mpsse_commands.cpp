#include "simulator/mpsse_commands.h"

#include <algorithm>
#include <array>

#include "platform/d2xx/d2xx.h"

namespace sim {
namespace {

enum class Chips { AllMpsse, HighSpeed, Ft232h };

struct Entry {
  std::uint8_t opcode;
  MpsseCommand command;
  std::size_t parameters;
  Chips chips;
  bool on = false;
};

// Every opcode with bit 7 set that the command processor knows in MPSSE mode. The host-bus
// commands 0x90-0x93 belong to the MCU emulation mode and are bad commands here.
constexpr std::array kCommands = {
    Entry{0x80, MpsseCommand::SetLowByte, 2, Chips::AllMpsse},
    Entry{0x81, MpsseCommand::ReadLowByte, 0, Chips::AllMpsse},
    Entry{0x82, MpsseCommand::SetHighByte, 2, Chips::AllMpsse},
    Entry{0x83, MpsseCommand::ReadHighByte, 0, Chips::AllMpsse},
    Entry{0x84, MpsseCommand::LoopBack, 0, Chips::AllMpsse, true},
    Entry{0x85, MpsseCommand::LoopBack, 0, Chips::AllMpsse},
    Entry{0x86, MpsseCommand::SetDivisor, 2, Chips::AllMpsse},
    Entry{0x87, MpsseCommand::SendImmediate, 0, Chips::AllMpsse},
    Entry{0x88, MpsseCommand::WaitForGpio, 0, Chips::AllMpsse, true},
    Entry{0x89, MpsseCommand::WaitForGpio, 0, Chips::AllMpsse},
    Entry{0x8A, MpsseCommand::DivideBy5, 0, Chips::HighSpeed},
    Entry{0x8B, MpsseCommand::DivideBy5, 0, Chips::HighSpeed, true},
    Entry{0x8C, MpsseCommand::ThreePhase, 0, Chips::HighSpeed, true},
    Entry{0x8D, MpsseCommand::ThreePhase, 0, Chips::HighSpeed},
    Entry{0x8E, MpsseCommand::ClockBits, 1, Chips::HighSpeed},
    Entry{0x8F, MpsseCommand::ClockBytes, 2, Chips::HighSpeed},
    Entry{0x94, MpsseCommand::ClockUntilGpio, 0, Chips::HighSpeed, true},
    Entry{0x95, MpsseCommand::ClockUntilGpio, 0, Chips::HighSpeed},
    Entry{0x96, MpsseCommand::Adaptive, 0, Chips::HighSpeed, true},
    Entry{0x97, MpsseCommand::Adaptive, 0, Chips::HighSpeed},
    Entry{0x9C, MpsseCommand::ClockBytesUntilGpio, 2, Chips::HighSpeed, true},
    Entry{0x9D, MpsseCommand::ClockBytesUntilGpio, 2, Chips::HighSpeed},
    Entry{0x9E, MpsseCommand::OpenDrain, 2, Chips::Ft232h},
};

// The TMS commands: bit mode, LSB first, TMS written; 0x6x also read the data input.
constexpr std::array<std::uint8_t, 6> kTmsOpcodes = {0x4A, 0x4B, 0x6A, 0x6B, 0x6E, 0x6F};

bool Has(Chips chips, std::uint32_t deviceType) {
  switch (chips) {
    case Chips::AllMpsse: return true;
    case Chips::HighSpeed: return IsHighSpeedChip(deviceType);
    case Chips::Ft232h: return deviceType == d2xx::kType232H;
  }
  return false;
}

}  // namespace

bool IsHighSpeedChip(std::uint32_t deviceType) {
  return deviceType == d2xx::kType2232H || deviceType == d2xx::kType4232H || deviceType == d2xx::kType232H;
}

MpsseOpcode DecodeMpsseOpcode(std::uint8_t opcode, std::uint32_t deviceType) {
  if ((opcode & 0x80) == 0) {
    // FTDI's note on bad commands: only an opcode with bit 7 set is answered with 0xFA.
    if ((opcode & shift::kWriteTms) == 0 && (opcode & (shift::kWriteData | shift::kReadData)) != 0) {
      return {MpsseCommand::ShiftData, (opcode & shift::kBitMode) != 0 ? 2u : 3u};
    }
    if (std::ranges::find(kTmsOpcodes, opcode) != kTmsOpcodes.end()) return {MpsseCommand::ShiftTms, 3};
    return {MpsseCommand::Ignored, 1};
  }
  const auto entry = std::ranges::find(kCommands, opcode, &Entry::opcode);
  if (entry == kCommands.end() || !Has(entry->chips, deviceType)) return {MpsseCommand::BadCommand, 1};
  return {entry->command, 1 + entry->parameters, entry->on};
}

}  // namespace sim

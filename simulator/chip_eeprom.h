// The chips' 256-byte configuration EEPROM behind the access word at register 0x20:
// byte 0 data, byte 1 address (status when read), byte 2 opcode.
#pragma once

#include <array>
#include <cstdint>

#include "simulator/sim_clock.h"

namespace sim {

class ChipEeprom {
 public:
  using Image = std::array<std::uint8_t, 256>;

  enum Opcode : std::uint8_t {
    kIdle = 0x00,         // also ends a series of writes
    kWriteEnable = 0x03,  // before a series of writes
    kWrite = 0x04,
    kRead = 0x08,
  };
  // Status bits, read at byte 1 of the access word.
  enum StatusBit : std::uint8_t {
    kBusy = 0x01,
    kWriteEnabled = 0x02,
    kRefused = 0x80,  // the last command came while busy, or a write without write enable
  };

  static constexpr double kReadSeconds = 0.001;
  static constexpr double kWriteSeconds = 0.005;

  explicit ChipEeprom(Clock clock) : clock_(std::move(clock)) {}

  Image& Bytes() { return bytes_; }
  const Image& Bytes() const { return bytes_; }

  std::uint32_t ReadAccessWord();
  void WriteAccessByte(std::uint8_t offset, std::uint8_t value);
  // Power-up: no command in progress, writes disabled.
  void Reset();
  // A write-protected EEPROM refuses every byte write, as with its protect pin held.
  void SetWriteProtected(bool isProtected) { writeProtected_ = isProtected; }

 private:
  void Settle();
  void Start(std::uint8_t opcode);

  Clock clock_;
  Image bytes_{};
  std::uint8_t data_ = 0;
  std::uint8_t address_ = 0;
  std::uint8_t opcode_ = kIdle;
  std::uint8_t status_ = 0;
  std::uint8_t pending_ = kIdle;  // read or write waiting for busyUntil_
  std::uint8_t pendingAddress_ = 0;  // taken when the command starts
  std::uint8_t pendingData_ = 0;
  double busyUntil_ = 0.0;
  bool writeProtected_ = false;
};

}  // namespace sim

// A chip on the SPI bus of one channel, seen through its register file.
#pragma once

#include <cstdint>

namespace sim {

class ChipModel {
 public:
  virtual ~ChipModel() = default;

  // The 32-bit register at a multiple of 4, as an RD0 word loads it into the holding register.
  virtual std::uint32_t ReadRegister(std::uint8_t alignedAddress) = 0;
  // One byte of a register, as an address word followed by a data word writes it.
  virtual void WriteByte(std::uint8_t address, std::uint8_t value) = 0;
  // Hardware address the chip answers to when a word carries one.
  virtual std::uint8_t HardwareAddress() const = 0;
  // Power applied (plug-in): registers from the EEPROM, controllers and signal restart.
  virtual void PowerOn() = 0;
};

}  // namespace sim

// Asynchronous bit-bang mode of one bridge channel: every written byte sets the output pins under
// the direction mask, and the pins are sampled back (data input from the SPI slave on bit 2).
#pragma once

#include <cstdint>

#include "simulator/spi_slave.h"

namespace sim {

class BitBangEngine {
 public:
  explicit BitBangEngine(SpiSlave& slave) : slave_(slave) {}

  // Entering bit-bang mode: the pins take the output latch under the new direction mask.
  void Enter(std::uint8_t directionMask);
  // Leaving it: the pins return to the serial port's idle levels (chip select floats high).
  void Leave();

  // Drives the pins with one written byte; returns the pin sample it produces.
  std::uint8_t Drive(std::uint8_t byte);
  // The pins as they are now, for the samples taken while no byte is written.
  std::uint8_t Sample() const;

 private:
  void DriveSlave();

  SpiSlave& slave_;
  std::uint8_t latch_ = 0;
  std::uint8_t direction_ = 0;
};

}  // namespace sim

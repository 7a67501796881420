// The MPSSE command processor of one bridge channel, wired to an SPI slave on the low GPIO byte:
// bit 0 clock, bit 1 data out, bit 2 data in, bit 3 chip select (active low).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/d2xx/d2xx.h"
#include "simulator/sim_clock.h"
#include "simulator/spi_slave.h"

namespace sim {

class MpsseEngine {
 public:
  // `maxSlaveClockHz`: above this clock the slave's answers arrive one bit late. Commands take
  // their time on `bus`.
  MpsseEngine(SpiSlave& slave, BusClock& bus, std::uint32_t deviceType, double maxSlaveClockHz);

  // Entering MPSSE mode: default clock, loop-back off, all GPIO inputs, no partial command.
  void Reset();
  // Drops a command that is still waiting for its remaining bytes or for its GPIO level
  // (transmit purge).
  void DropPartialCommand() { input_.clear(); }
  // Whether unknown opcodes are answered with 0xFA and the opcode (the synchronisation relies on it).
  void SetAnswerUnknownOpcodes(bool answer) { answerUnknown_ = answer; }

  struct Result {
    std::vector<std::uint8_t> answer;  // bytes the engine sends back to the host
    bool sendImmediate = false;        // a send-immediate command asked to flush the answer
  };
  // Runs every complete command in the bytes written so far, advancing the bus clock; a command
  // whose bytes have not all arrived waits for the next write, and a wait for a GPIOL1 level
  // that never comes holds up everything after it.
  Result Execute(const std::uint8_t* data, std::size_t size);

  double ClockHz() const;

 private:
  // Returns the number of bytes the command at the start of the input consumed, 0 if it cannot
  // run yet.
  std::size_t ExecuteOne(Result& result);
  std::size_t Clock(std::uint8_t opcode, Result& result);
  std::size_t ClockTms(std::uint8_t opcode, Result& result);
  // Clock pulses without data; stops early once GPIOL1 shows `until`, if given.
  void ClockWithoutData(std::size_t pulses, std::optional<bool> until);
  // One clock period with `pin` (data out or TMS) set to `level` at the write edge; returns the
  // data input sampled at the read edge.
  bool ClockBit(std::uint8_t pin, bool level, bool writeOnFalling, bool readOnFalling);
  void SetLowPin(std::uint8_t pin, bool level);
  // Time a GPIO or set-up command takes.
  void Command();
  void BadCommand(std::uint8_t opcode, Result& result) const;
  std::uint8_t LowPins() const;
  bool Gpiol1() const;
  void DriveSlave();

  SpiSlave& slave_;
  BusClock& bus_;
  const std::uint32_t deviceType_;
  const double maxSlaveClockHz_;
  bool answerUnknown_ = true;

  std::vector<std::uint8_t> input_;
  std::uint8_t lowValue_ = 0;
  std::uint8_t lowDirection_ = 0;
  std::uint8_t highValue_ = 0;
  std::uint8_t highDirection_ = 0;
  std::uint16_t divisor_ = 0;
  bool divideBy5_ = true;
  bool loopback_ = false;
  bool threePhase_ = false;
};

}  // namespace sim

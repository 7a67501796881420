// The MPSSE command processor of one bridge channel, wired to an SPI slave on the low GPIO byte:
// bit 0 clock, bit 1 data out, bit 2 data in, bit 3 chip select (active low).
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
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
  // Drops every command not yet run: those still waiting for their remaining bytes or for their
  // GPIO level, and those held up behind a full answer buffer (transmit purge).
  void DropPartialCommand() {
    taken_ += input_.size() - head_;
    input_.clear();
    head_ = 0;
  }
  // Whether unknown opcodes are answered with 0xFA and the opcode (the synchronisation relies on it).
  void SetAnswerUnknownOpcodes(bool answer) { answerUnknown_ = answer; }

  // Where the engine's answer bytes go, one at a time, at the bus time they are clocked in.
  class AnswerSink {
   public:
    virtual ~AnswerSink() = default;
    // No room for another command's answer: the engine stops clocking until there is.
    virtual bool Full() const = 0;
    virtual void Answer(std::uint8_t byte) = 0;
    // A send-immediate command: what was answered so far leaves at once.
    virtual void SendImmediate() = 0;
  };

  // Bytes written by the host, queued behind the commands not yet run.
  void Feed(const std::uint8_t* data, std::size_t size);
  // Takes back the last `count` bytes fed (a write that timed out before the engine took them).
  void DropNewest(std::size_t count) {
    const std::size_t dropped = std::min(count, Backlog());
    input_.resize(input_.size() - dropped);
    fed_ -= dropped;
  }
  // Commands queued, in bytes (the engine's receive buffer holds these).
  std::size_t Backlog() const { return input_.size() - head_; }
  // Runs complete commands one after another, advancing the bus clock, until the queue is empty,
  // a command's bytes have not all arrived, a wait for a GPIOL1 level that never comes holds up
  // everything after it, or `sink` is full.
  void Run(AnswerSink& sink);
  // The engine runs ahead of the wall clock, so its receive buffer still holds, in real time, the
  // bytes of commands whose bus time has not come. Bytes fed so far in all, and the bus time at
  // which the engine had taken `count` of them (done with their command), if it has; times up to
  // `before` may be forgotten and count as long past.
  std::uint64_t Fed() const { return fed_; }
  std::optional<double> TakenAt(std::uint64_t count) const;
  void ForgetBefore(double before);

  struct Result {
    std::vector<std::uint8_t> answer;  // bytes the engine sends back to the host
    bool sendImmediate = false;        // a send-immediate command asked to flush the answer
  };
  // Feeds the bytes and runs every complete command with nowhere to stop for: an answer buffer
  // without limit.
  Result Execute(const std::uint8_t* data, std::size_t size);

  double ClockHz() const;

 private:
  // Returns the number of bytes the command at the start of the input consumed, 0 if it cannot
  // run yet.
  std::size_t ExecuteOne(AnswerSink& sink);
  std::size_t Clock(std::uint8_t opcode, AnswerSink& sink);
  std::size_t ClockTms(std::uint8_t opcode, AnswerSink& sink);
  std::uint8_t In(std::size_t offset) const { return input_[head_ + offset]; }
  // Clock pulses without data; stops early once GPIOL1 shows `until`, if given.
  void ClockWithoutData(std::size_t pulses, std::optional<bool> until);
  // One clock period with `pin` (data out or TMS) set to `level` at the write edge; returns the
  // data input sampled at the read edge.
  bool ClockBit(std::uint8_t pin, bool level, bool writeOnFalling, bool readOnFalling);
  void SetLowPin(std::uint8_t pin, bool level);
  // Time a GPIO or set-up command takes.
  void Command();
  void BadCommand(std::uint8_t opcode, AnswerSink& sink) const;
  std::uint8_t LowPins() const;
  bool Gpiol1() const;
  void DriveSlave();

  SpiSlave& slave_;
  BusClock& bus_;
  const std::uint32_t deviceType_;
  const double maxSlaveClockHz_;
  bool answerUnknown_ = true;

  std::vector<std::uint8_t> input_;
  std::size_t head_ = 0;  // input_ before this index has run
  std::uint64_t fed_ = 0;
  std::uint64_t taken_ = 0;
  std::uint64_t takenLongAgo_ = 0;  // taken before the times still kept
  struct Taken {
    double at;
    std::uint64_t count;
  };
  std::deque<Taken> takenTimes_;  // after each command: its bus end and the bytes taken by then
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

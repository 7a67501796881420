#include "simulator/mpsse_engine.h"

#include "simulator/mpsse_commands.h"
#include "simulator/spi_pins.h"

namespace sim {
namespace {

using namespace shift;

constexpr std::uint8_t kBadCommand = 0xFA;

// GPIOL1, the level the wait commands watch; nothing on the adapter drives it.
constexpr std::uint8_t kGpiol1 = 0x20;
// A TMS command holds the data output at bit 7 of its data byte.
constexpr std::uint8_t kTmsDataOutBit = 0x80;

// A GPIO or set-up command keeps the engine busy for a few cycles of its 60 MHz core.
constexpr double kCommandSeconds = 5.0 / 60e6;

}  // namespace

MpsseEngine::MpsseEngine(SpiSlave& slave, BusClock& bus, std::uint32_t deviceType, double maxSlaveClockHz)
    : slave_(slave), bus_(bus), deviceType_(deviceType), maxSlaveClockHz_(maxSlaveClockHz) {}

void MpsseEngine::Reset() {
  input_.clear();
  lowValue_ = 0;
  lowDirection_ = 0;
  highValue_ = 0;
  highDirection_ = 0;
  divisor_ = 0;
  divideBy5_ = true;
  loopback_ = false;
  threePhase_ = false;
  DriveSlave();
}

double MpsseEngine::ClockHz() const {
  const double base = IsHighSpeedChip(deviceType_) && !divideBy5_ ? 60e6 : 12e6;
  return base / (2.0 * (divisor_ + 1.0));
}

std::uint8_t MpsseEngine::LowPins() const {
  // Inputs float high (pull-ups) except the data input, which the slave drives.
  std::uint8_t levels = static_cast<std::uint8_t>((lowValue_ & lowDirection_) | ~lowDirection_);
  const bool dataIn = loopback_ ? (lowValue_ & pins::kDataOut) != 0 : slave_.DataOut();
  if ((lowDirection_ & pins::kDataIn) == 0) {
    levels = static_cast<std::uint8_t>(dataIn ? levels | pins::kDataIn : levels & ~pins::kDataIn);
  }
  return levels;
}

bool MpsseEngine::Gpiol1() const { return (LowPins() & kGpiol1) != 0; }

void MpsseEngine::DriveSlave() {
  const std::uint8_t levels = LowPins();
  slave_.Drive((levels & pins::kChipSelect) != 0, (levels & pins::kClock) != 0, (levels & pins::kDataOut) != 0);
}

void MpsseEngine::SetLowPin(std::uint8_t pin, bool level) {
  lowValue_ = static_cast<std::uint8_t>(level ? lowValue_ | pin : lowValue_ & ~pin);
  DriveSlave();
}

void MpsseEngine::Command() { bus_.Advance(kCommandSeconds); }

MpsseEngine::Result MpsseEngine::Execute(const std::uint8_t* data, std::size_t size) {
  input_.insert(input_.end(), data, data + size);
  Result result;
  std::size_t consumed = 0;
  while (!input_.empty() && (consumed = ExecuteOne(result)) > 0) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(consumed));
  }
  return result;
}

void MpsseEngine::BadCommand(std::uint8_t opcode, Result& result) const {
  if (!answerUnknown_) return;
  result.answer.push_back(kBadCommand);
  result.answer.push_back(opcode);
}

std::size_t MpsseEngine::ExecuteOne(Result& result) {
  const std::uint8_t opcode = input_[0];
  const MpsseOpcode decoded = DecodeMpsseOpcode(opcode, deviceType_);
  if (input_.size() < decoded.header) return 0;
  auto parameter16 = [&] { return static_cast<std::size_t>(input_[1] | (input_[2] << 8)); };

  switch (decoded.command) {
    case MpsseCommand::ShiftData:
      return Clock(opcode, result);
    case MpsseCommand::ShiftTms:
      return ClockTms(opcode, result);
    case MpsseCommand::SetLowByte:
      Command();
      lowValue_ = input_[1];
      lowDirection_ = input_[2];
      DriveSlave();
      break;
    case MpsseCommand::SetHighByte:
      Command();
      highValue_ = input_[1];
      highDirection_ = input_[2];
      break;
    case MpsseCommand::ReadLowByte:
      Command();
      result.answer.push_back(LowPins());
      break;
    case MpsseCommand::ReadHighByte:
      Command();
      result.answer.push_back(static_cast<std::uint8_t>((highValue_ & highDirection_) | ~highDirection_));
      break;
    case MpsseCommand::LoopBack:
      loopback_ = decoded.on;
      break;
    case MpsseCommand::SetDivisor:
      divisor_ = static_cast<std::uint16_t>(parameter16());
      break;
    case MpsseCommand::SendImmediate:
      result.sendImmediate = true;
      break;
    case MpsseCommand::WaitForGpio:
    case MpsseCommand::ClockUntilGpio:
      // The pin can only change by a later command, so a level that is not there now never comes.
      if (Gpiol1() != decoded.on) return 0;
      Command();
      break;
    case MpsseCommand::DivideBy5:
      divideBy5_ = decoded.on;
      break;
    case MpsseCommand::ThreePhase:
      threePhase_ = decoded.on;
      break;
    case MpsseCommand::ClockBits:
      ClockWithoutData(input_[1] + 1u, std::nullopt);
      break;
    case MpsseCommand::ClockBytes:
      ClockWithoutData((parameter16() + 1u) * 8u, std::nullopt);
      break;
    case MpsseCommand::ClockBytesUntilGpio:
      ClockWithoutData((parameter16() + 1u) * 8u, decoded.on);
      break;
    case MpsseCommand::Adaptive:  // needs a return clock the SPI bus does not have: no effect here
    case MpsseCommand::OpenDrain:  // the SPI lines have pull-ups: the levels stay the same
    case MpsseCommand::Ignored:
      break;
    case MpsseCommand::BadCommand:
      BadCommand(opcode, result);
      break;
  }
  return decoded.header;
}

bool MpsseEngine::ClockBit(std::uint8_t pin, bool level, bool writeOnFalling, bool readOnFalling) {
  const bool idleHigh = (lowValue_ & pins::kClock) != 0;
  const bool writeAtLeadingEdge = writeOnFalling == idleHigh;
  const bool readAtLeadingEdge = readOnFalling == idleHigh;
  auto sample = [&] { return (LowPins() & pins::kDataIn) != 0; };

  bool input = false;
  if (!writeAtLeadingEdge) SetLowPin(pin, level);
  if (readAtLeadingEdge) input = sample();
  SetLowPin(pins::kClock, !idleHigh);
  if (writeAtLeadingEdge) SetLowPin(pin, level);
  if (!readAtLeadingEdge) input = sample();
  SetLowPin(pins::kClock, idleHigh);
  return input;
}

std::size_t MpsseEngine::Clock(std::uint8_t opcode, Result& result) {
  const bool bitMode = (opcode & kBitMode) != 0;
  const bool writing = (opcode & kWriteData) != 0;
  const bool reading = (opcode & kReadData) != 0;
  const bool lsbFirst = (opcode & kLsbFirst) != 0;
  const std::size_t header = bitMode ? 2 : 3;
  // A bit command's length has three bits (one to eight bits); the byte's upper bits do not count.
  const std::size_t count = bitMode ? (input_[1] & 0x07u) + 1u : (input_[1] | (input_[2] << 8)) + 1u;
  const std::size_t dataBytes = writing ? (bitMode ? 1 : count) : 0;
  if (input_.size() < header + dataBytes) return 0;

  slave_.SetLate(ClockHz() > maxSlaveClockHz_);
  const bool dataOutIdle = (lowValue_ & pins::kDataOut) != 0;
  const std::size_t bytes = bitMode ? 1 : count;
  const int bitsPerByte = bitMode ? static_cast<int>(count) : 8;
  for (std::size_t i = 0; i < bytes; ++i) {
    const std::uint8_t out = writing ? input_[header + i] : 0;
    std::uint8_t in = 0;
    for (int bit = 0; bit < bitsPerByte; ++bit) {
      const int position = lsbFirst ? bit : 7 - bit;
      const bool dataBit = writing ? ((out >> position) & 1) != 0 : dataOutIdle;
      const bool sampled = ClockBit(pins::kDataOut, dataBit, opcode & kWriteOnFalling, opcode & kReadOnFalling);
      in = lsbFirst ? static_cast<std::uint8_t>((in >> 1) | (sampled ? 0x80 : 0))
                    : static_cast<std::uint8_t>((in << 1) | (sampled ? 1 : 0));
    }
    if (reading) result.answer.push_back(in);
  }
  const double periods = static_cast<double>(bytes) * bitsPerByte * (threePhase_ ? 1.5 : 1.0);
  bus_.Advance(periods / ClockHz());
  return header + dataBytes;
}

std::size_t MpsseEngine::ClockTms(std::uint8_t opcode, Result& result) {
  // Length n - 1 in bits 2-0; the TMS bits go out LSB first, the data input comes in as with the
  // LSB-first bit commands: from the top of the answer byte down.
  const int bits = (input_[1] & 0x07) + 1;
  const std::uint8_t data = input_[2];
  slave_.SetLate(ClockHz() > maxSlaveClockHz_);
  SetLowPin(pins::kDataOut, (data & kTmsDataOutBit) != 0);
  std::uint8_t in = 0;
  for (int bit = 0; bit < bits; ++bit) {
    // TMS on the chip-select pin frames SPI words: each edge comes at its own time.
    bus_.Advance((threePhase_ ? 1.5 : 1.0) / ClockHz());
    const bool sampled =
        ClockBit(pins::kChipSelect, ((data >> bit) & 1) != 0, opcode & kWriteOnFalling, opcode & kReadOnFalling);
    in = static_cast<std::uint8_t>((in >> 1) | (sampled ? 0x80 : 0));
  }
  if (opcode & kReadData) result.answer.push_back(in);
  return 3;
}

void MpsseEngine::ClockWithoutData(std::size_t pulses, std::optional<bool> until) {
  const bool dataOut = (lowValue_ & pins::kDataOut) != 0;
  std::size_t clocked = 0;
  for (; clocked < pulses && !(until && Gpiol1() == *until); ++clocked) {
    ClockBit(pins::kDataOut, dataOut, true, false);
  }
  bus_.Advance(static_cast<double>(clocked) / ClockHz());
}

}  // namespace sim

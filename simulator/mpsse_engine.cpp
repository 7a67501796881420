#include "simulator/mpsse_engine.h"

#include <algorithm>

#include "simulator/spi_pins.h"

namespace sim {
namespace {

constexpr std::uint8_t kBadCommand = 0xFA;

// Opcode bits of the data-clocking commands 0x10-0x3F.
constexpr std::uint8_t kWriteOnFalling = 0x01;
constexpr std::uint8_t kBitMode = 0x02;
constexpr std::uint8_t kReadOnFalling = 0x04;
constexpr std::uint8_t kLsbFirst = 0x08;
constexpr std::uint8_t kWriteData = 0x10;
constexpr std::uint8_t kReadData = 0x20;

// A GPIO or set-up command keeps the engine busy for a few cycles of its 60 MHz core.
constexpr double kCommandSeconds = 5.0 / 60e6;

bool IsDataClockCommand(std::uint8_t opcode) {
  return (opcode & 0xC0) == 0 && (opcode & (kWriteData | kReadData)) != 0;
}

}  // namespace

MpsseEngine::MpsseEngine(SpiSlave& slave, std::uint32_t deviceType, double maxSlaveClockHz)
    : slave_(slave), deviceType_(deviceType), maxSlaveClockHz_(maxSlaveClockHz) {}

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
  const double base = SupportsHighSpeedCommands() && !divideBy5_ ? 60e6 : 12e6;
  return base / (2.0 * (divisor_ + 1.0));
}

bool MpsseEngine::SupportsHighSpeedCommands() const {
  return deviceType_ == d2xx::kType2232H || deviceType_ == d2xx::kType4232H ||
         deviceType_ == d2xx::kType232H;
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

void MpsseEngine::DriveSlave() {
  const std::uint8_t levels = LowPins();
  slave_.Drive((levels & pins::kChipSelect) != 0, (levels & pins::kClock) != 0, (levels & pins::kDataOut) != 0);
}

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
  const std::size_t available = input_.size();
  if (IsDataClockCommand(opcode)) return Clock(opcode, result);

  auto needs = [&](std::size_t count) { return available >= count; };
  const bool highSpeed = SupportsHighSpeedCommands();
  switch (opcode) {
    case 0x80:  // set low GPIO byte: value, direction
    case 0x82:  // set high GPIO byte
      if (!needs(3)) return 0;
      if (opcode == 0x80) {
        lowValue_ = input_[1];
        lowDirection_ = input_[2];
        DriveSlave();
      } else {
        highValue_ = input_[1];
        highDirection_ = input_[2];
      }
      result.busSeconds += kCommandSeconds;
      return 3;
    case 0x81:
      result.answer.push_back(LowPins());
      result.busSeconds += kCommandSeconds;
      return 1;
    case 0x83:
      result.answer.push_back(static_cast<std::uint8_t>((highValue_ & highDirection_) | ~highDirection_));
      result.busSeconds += kCommandSeconds;
      return 1;
    case 0x84:
    case 0x85:
      loopback_ = opcode == 0x84;
      return 1;
    case 0x86:
      if (!needs(3)) return 0;
      divisor_ = static_cast<std::uint16_t>(input_[1] | (input_[2] << 8));
      return 3;
    case 0x87:
      result.sendImmediate = true;
      return 1;
    case 0x8E:
    case 0x8F:
      return ClockWithoutData(opcode, result);
    case 0x8A:
    case 0x8B:
      if (!highSpeed) break;
      divideBy5_ = opcode == 0x8B;
      return 1;
    case 0x8C:
    case 0x8D:
      if (!highSpeed) break;
      threePhase_ = opcode == 0x8C;
      return 1;
    case 0x96:
    case 0x97:  // adaptive clocking needs a return clock the SPI bus does not have: no effect here
      if (!highSpeed) break;
      return 1;
    default:
      // Not emulated: JTAG TMS commands and the wait-on-GPIO commands, which the bridges never use.
      break;
  }
  BadCommand(opcode, result);
  return 1;
}

bool MpsseEngine::ClockBit(bool dataBit, bool writeOnFalling, bool readOnFalling) {
  const bool idleHigh = (lowValue_ & pins::kClock) != 0;
  const bool writeAtLeadingEdge = writeOnFalling == idleHigh;
  const bool readAtLeadingEdge = readOnFalling == idleHigh;
  auto setData = [&] {
    lowValue_ = static_cast<std::uint8_t>(dataBit ? lowValue_ | pins::kDataOut : lowValue_ & ~pins::kDataOut);
    DriveSlave();
  };
  auto sample = [&] { return (LowPins() & pins::kDataIn) != 0; };
  auto setClock = [&](bool high) {
    lowValue_ = static_cast<std::uint8_t>(high ? lowValue_ | pins::kClock : lowValue_ & ~pins::kClock);
    DriveSlave();
  };

  bool input = false;
  if (!writeAtLeadingEdge) setData();
  if (readAtLeadingEdge) input = sample();
  setClock(!idleHigh);
  if (writeAtLeadingEdge) setData();
  if (!readAtLeadingEdge) input = sample();
  setClock(idleHigh);
  return input;
}

std::size_t MpsseEngine::Clock(std::uint8_t opcode, Result& result) {
  const bool bitMode = (opcode & kBitMode) != 0;
  const bool writing = (opcode & kWriteData) != 0;
  const bool reading = (opcode & kReadData) != 0;
  const bool lsbFirst = (opcode & kLsbFirst) != 0;
  const std::size_t header = bitMode ? 2 : 3;
  if (input_.size() < header) return 0;
  const std::size_t count = bitMode ? input_[1] + 1u : (input_[1] | (input_[2] << 8)) + 1u;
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
      const bool sampled = ClockBit(dataBit, opcode & kWriteOnFalling, opcode & kReadOnFalling);
      in = lsbFirst ? static_cast<std::uint8_t>((in >> 1) | (sampled ? 0x80 : 0))
                    : static_cast<std::uint8_t>((in << 1) | (sampled ? 1 : 0));
    }
    if (reading) result.answer.push_back(in);
  }
  const double periods = static_cast<double>(bytes) * bitsPerByte * (threePhase_ ? 1.5 : 1.0);
  result.busSeconds += periods / ClockHz();
  return header + dataBytes;
}

std::size_t MpsseEngine::ClockWithoutData(std::uint8_t opcode, Result& result) {
  const bool inBytes = opcode == 0x8F;
  const std::size_t header = inBytes ? 3 : 2;
  if (input_.size() < header) return 0;
  const std::size_t pulses =
      inBytes ? ((input_[1] | (input_[2] << 8)) + 1u) * 8u : input_[1] + 1u;
  const bool dataOut = (lowValue_ & pins::kDataOut) != 0;
  for (std::size_t i = 0; i < pulses; ++i) ClockBit(dataOut, true, false);
  result.busSeconds += static_cast<double>(pulses) / ClockHz();
  return header;
}

}  // namespace sim

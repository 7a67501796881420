#include "simulator/mpsse_engine.h"

#include <algorithm>
#include <limits>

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
  DropPartialCommand();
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

void MpsseEngine::Feed(const std::uint8_t* data, std::size_t size) {
  // What has run is dropped only now and then, so a long write costs no quadratic copying.
  if (head_ > 0 && head_ >= input_.size() / 2) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  input_.insert(input_.end(), data, data + size);
  fed_ += size;
}

void MpsseEngine::Run(AnswerSink& sink) {
  std::size_t consumed = 0;
  while (Backlog() > 0 && !sink.Full() && (consumed = ExecuteOne(sink)) > 0) {
    head_ += consumed;
    taken_ += consumed;
    takenTimes_.push_back({bus_.Now(), taken_});
  }
}

std::optional<double> MpsseEngine::TakenAt(std::uint64_t count) const {
  if (count <= takenLongAgo_) return -std::numeric_limits<double>::infinity();
  const auto found = std::lower_bound(takenTimes_.begin(), takenTimes_.end(), count,
                                      [](const Taken& taken, std::uint64_t wanted) { return taken.count < wanted; });
  if (found == takenTimes_.end()) return std::nullopt;
  return found->at;
}

void MpsseEngine::ForgetBefore(double before) {
  while (!takenTimes_.empty() && takenTimes_.front().at <= before) {
    takenLongAgo_ = takenTimes_.front().count;
    takenTimes_.pop_front();
  }
}

MpsseEngine::Result MpsseEngine::Execute(const std::uint8_t* data, std::size_t size) {
  class Collect : public AnswerSink {
   public:
    explicit Collect(Result& result) : result_(result) {}
    bool Full() const override { return false; }
    void Answer(std::uint8_t byte) override { result_.answer.push_back(byte); }
    void SendImmediate() override { result_.sendImmediate = true; }

   private:
    Result& result_;
  };
  Result result;
  Collect sink(result);
  Feed(data, size);
  Run(sink);
  return result;
}

void MpsseEngine::BadCommand(std::uint8_t opcode, AnswerSink& sink) const {
  if (!answerUnknown_) return;
  sink.Answer(kBadCommand);
  sink.Answer(opcode);
}

std::size_t MpsseEngine::ExecuteOne(AnswerSink& sink) {
  const std::uint8_t opcode = In(0);
  const MpsseOpcode decoded = DecodeMpsseOpcode(opcode, deviceType_);
  if (Backlog() < decoded.header) return 0;
  auto parameter16 = [&] { return static_cast<std::size_t>(In(1) | (In(2) << 8)); };

  switch (decoded.command) {
    case MpsseCommand::ShiftData:
      return Clock(opcode, sink);
    case MpsseCommand::ShiftTms:
      return ClockTms(opcode, sink);
    case MpsseCommand::SetLowByte:
      Command();
      lowValue_ = In(1);
      lowDirection_ = In(2);
      DriveSlave();
      break;
    case MpsseCommand::SetHighByte:
      Command();
      highValue_ = In(1);
      highDirection_ = In(2);
      break;
    case MpsseCommand::ReadLowByte:
      Command();
      sink.Answer(LowPins());
      break;
    case MpsseCommand::ReadHighByte:
      Command();
      sink.Answer(static_cast<std::uint8_t>((highValue_ & highDirection_) | ~highDirection_));
      break;
    case MpsseCommand::LoopBack:
      loopback_ = decoded.on;
      break;
    case MpsseCommand::SetDivisor:
      divisor_ = static_cast<std::uint16_t>(parameter16());
      break;
    case MpsseCommand::SendImmediate:
      sink.SendImmediate();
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
      ClockWithoutData(In(1) + 1u, std::nullopt);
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
      BadCommand(opcode, sink);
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

std::size_t MpsseEngine::Clock(std::uint8_t opcode, AnswerSink& sink) {
  const bool bitMode = (opcode & kBitMode) != 0;
  const bool writing = (opcode & kWriteData) != 0;
  const bool reading = (opcode & kReadData) != 0;
  const bool lsbFirst = (opcode & kLsbFirst) != 0;
  const std::size_t header = bitMode ? 2 : 3;
  // A bit command's length has three bits (one to eight bits); the byte's upper bits do not count.
  const std::size_t count = bitMode ? (In(1) & 0x07u) + 1u : (In(1) | (In(2) << 8)) + 1u;
  const std::size_t dataBytes = writing ? (bitMode ? 1 : count) : 0;
  if (Backlog() < header + dataBytes) return 0;

  slave_.SetLate(ClockHz() > maxSlaveClockHz_);
  const bool dataOutIdle = (lowValue_ & pins::kDataOut) != 0;
  const std::size_t bytes = bitMode ? 1 : count;
  const int bitsPerByte = bitMode ? static_cast<int>(count) : 8;
  for (std::size_t i = 0; i < bytes; ++i) {
    const std::uint8_t out = writing ? In(header + i) : 0;
    std::uint8_t in = 0;
    for (int bit = 0; bit < bitsPerByte; ++bit) {
      const int position = lsbFirst ? bit : 7 - bit;
      const bool dataBit = writing ? ((out >> position) & 1) != 0 : dataOutIdle;
      const bool sampled = ClockBit(pins::kDataOut, dataBit, opcode & kWriteOnFalling, opcode & kReadOnFalling);
      in = lsbFirst ? static_cast<std::uint8_t>((in >> 1) | (sampled ? 0x80 : 0))
                    : static_cast<std::uint8_t>((in << 1) | (sampled ? 1 : 0));
    }
    if (reading) sink.Answer(in);
  }
  const double periods = static_cast<double>(bytes) * bitsPerByte * (threePhase_ ? 1.5 : 1.0);
  bus_.Advance(periods / ClockHz());
  return header + dataBytes;
}

std::size_t MpsseEngine::ClockTms(std::uint8_t opcode, AnswerSink& sink) {
  // Length n - 1 in bits 2-0; the TMS bits go out LSB first, the data input comes in as with the
  // LSB-first bit commands: from the top of the answer byte down.
  const int bits = (In(1) & 0x07) + 1;
  const std::uint8_t data = In(2);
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
  if (opcode & kReadData) sink.Answer(in);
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

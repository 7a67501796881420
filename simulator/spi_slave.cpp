#include "simulator/spi_slave.h"

namespace sim {
namespace {

enum WordType : std::uint8_t {
  kEmptyWord = 0b000,
  kAddressWord = 0b100,
  kDataWord = 0b101,
  kRd0Word = 0b110,
  kReadContinueWord = 0b111,
};

constexpr std::uint8_t kHwaFlag = 0x10;

}  // namespace

void SpiSlave::Reset() {
  chipSelectHigh_ = true;
  clock_ = false;
  dataOut_ = true;
  bitsIn_ = 0;
  bitsOut_ = 0;
  shiftIn_ = 0;
  answer_.reset();
  owed_ = Half::None;
  lateBit_.reset();
  holding_ = 0xFFFFFFFF;
  fetched_.reset();
  addressLatch_ = 0;
}

std::uint32_t SpiSlave::Holding() {
  if (fetched_ && bus_.Now() >= fetchedAt_) {
    holding_ = *fetched_;
    fetched_.reset();
  }
  return holding_;
}

bool SpiSlave::Drive(bool chipSelectHigh, bool clock, bool dataFromMaster) {
  if (chipSelectHigh != chipSelectHigh_) {
    chipSelectHigh_ = chipSelectHigh;
    clock_ = clock;
    if (chipSelectHigh) {
      EndWord();
    } else {
      BeginWord();
    }
    return dataOut_;
  }
  const bool rising = clock && !clock_;
  const bool falling = !clock && clock_;
  clock_ = clock;
  if (chipSelectHigh_ || chip_ == nullptr) return dataOut_;

  if (rising) {
    if (bitsIn_ < 16) shiftIn_ = static_cast<std::uint16_t>((shiftIn_ << 1) | (dataFromMaster ? 1 : 0));
    ++bitsIn_;
    if (lateBit_) {
      dataOut_ = *lateBit_;
      lateBit_.reset();
    }
  } else if (falling) {
    PresentBit(++bitsOut_);
  }
  return dataOut_;
}

void SpiSlave::BeginWord() {
  bitsIn_ = 0;
  bitsOut_ = 0;
  shiftIn_ = 0;
  lateBit_.reset();
  answer_.reset();
  if (owed_ != Half::None) {
    const std::uint32_t holding = Holding();
    answer_ = static_cast<std::uint16_t>(owed_ == Half::Low ? holding & 0xFFFF : holding >> 16);
  }
  owed_ = Half::None;
  PresentBit(0);
}

void SpiSlave::EndWord() {
  dataOut_ = true;
  lateBit_.reset();
  if (chip_ != nullptr && !silent_ && bitsIn_ == 16) ExecuteWord(shiftIn_);
  answer_.reset();
}

bool SpiSlave::AnswerBit(int index) const {
  if (!answer_ || silent_ || index >= 16) return true;
  return ((*answer_ >> (15 - index)) & 1) != 0;
}

void SpiSlave::PresentBit(int index) {
  if (late_) {
    // The output settles only after the master has already sampled at the next rising edge.
    if (index == 0) dataOut_ = true;
    lateBit_ = AnswerBit(index);
  } else {
    dataOut_ = AnswerBit(index);
  }
}

void SpiSlave::ExecuteWord(std::uint16_t word) {
  const auto first = static_cast<std::uint8_t>(word >> 8);
  const auto second = static_cast<std::uint8_t>(word & 0xFF);
  const bool addressed = (first & kHwaFlag) == 0 || (first & 0x0F) == chip_->HardwareAddress();
  if (!addressed) return;

  switch (first >> 5) {
    case kAddressWord:
      addressLatch_ = second;
      break;
    case kDataWord:
      chip_->WriteByte(addressLatch_, second);
      break;
    case kRd0Word:
      Holding();  // a fetch still under way is overtaken by this one
      fetched_ = chip_->ReadRegister(static_cast<std::uint8_t>(second & 0xFC));
      fetchedAt_ = bus_.Now() + fetchSeconds_;
      owed_ = Half::Low;
      break;
    case kReadContinueWord:
      owed_ = Half::High;
      break;
    case kEmptyWord:
    default:
      break;
  }
}

}  // namespace sim

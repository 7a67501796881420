#include "simulator/bitbang_engine.h"

#include "simulator/spi_pins.h"

namespace sim {

void BitBangEngine::Enter(std::uint8_t directionMask) {
  direction_ = directionMask;
  DriveSlave();
}

void BitBangEngine::Leave() {
  direction_ = 0;
  // Serial mode: the transmit line (clock pin) idles high, the chip select line is an input.
  slave_.Drive(true, true, true);
}

std::uint8_t BitBangEngine::Sample() const {
  auto levels = static_cast<std::uint8_t>((latch_ & direction_) | ~direction_);
  if ((direction_ & pins::kDataIn) == 0) {
    levels = static_cast<std::uint8_t>(slave_.DataOut() ? levels | pins::kDataIn : levels & ~pins::kDataIn);
  }
  return levels;
}

void BitBangEngine::DriveSlave() {
  const std::uint8_t levels = Sample();
  slave_.Drive((levels & pins::kChipSelect) != 0, (levels & pins::kClock) != 0, (levels & pins::kDataOut) != 0);
}

std::uint8_t BitBangEngine::Drive(std::uint8_t byte) {
  latch_ = byte;
  DriveSlave();
  return Sample();
}

}  // namespace sim

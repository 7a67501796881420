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

void BitBangEngine::Write(const std::uint8_t* data, std::size_t size,
                          std::vector<std::uint8_t>& samples) {
  for (std::size_t i = 0; i < size; ++i) {
    latch_ = data[i];
    DriveSlave();
    samples.push_back(Sample());
  }
}

}  // namespace sim

#include "SarnixApp/capture/burst_plan.h"

#include <algorithm>
#include <cmath>

#include "platform/d2xx/d2xx.h"

namespace capture {
namespace {

constexpr double kGpioCommandSeconds = 5.0 / 60e6;
constexpr double kBitsPerWord = 16.0;
// Command bytes: a GPIO command is 3, a framed word 11 (select, 5-byte shift, deselect).
constexpr std::size_t kPieceBytes = 3;
constexpr std::size_t kWordBytes = 11;
// Answer bytes: 2 per framed word, two words per register, and the closing empty word's 2.
constexpr std::size_t kAnswerBytesPerRegister = 4;
constexpr std::size_t kClosingAnswerBytes = 2;

// The bridges that run their MPSSE engine from the 60 MHz clock (the others divide by five).
bool HasHighSpeedClock(std::uint32_t deviceType) {
  return deviceType == d2xx::kType2232H || deviceType == d2xx::kType4232H;
}

}  // namespace

BurstPlan BurstPlan::For(std::uint32_t deviceType, std::uint16_t clockDivisor, std::uint8_t waitAfterRd0,
                         unsigned registersPerPass) {
  BurstPlan plan;
  const double base = HasHighSpeedClock(deviceType) ? 60e6 : 12e6;
  plan.clockHz = base / (2.0 * (clockDivisor + 1.0));
  const double word = kBitsPerWord / plan.clockHz + 2 * kGpioCommandSeconds;
  const double read = 2 * word + waitAfterRd0 * kGpioCommandSeconds;
  plan.passSeconds = kGpioCommandSeconds + registersPerPass * read;
  const double closing = word + kGpioCommandSeconds;
  plan.statusSeconds = kGpioCommandSeconds + read + closing;

  const std::size_t passBytes = kPieceBytes + registersPerPass * (2 * kWordBytes + kPieceBytes * waitAfterRd0);
  const std::size_t closingBytes = kWordBytes + kPieceBytes;
  const auto byTime = static_cast<unsigned>(std::lround(kTargetBlockSeconds / plan.passSeconds));
  const auto byWrite = static_cast<unsigned>((kMaxBlockBytes - closingBytes) / passBytes);
  const auto byAnswers = static_cast<unsigned>((kAdapterBuffer - kClosingAnswerBytes) /
                                               (kAnswerBytesPerRegister * registersPerPass));
  plan.passesPerBlock = std::max(1u, std::min({byTime, byWrite, byAnswers}));
  plan.blockSeconds = plan.passesPerBlock * plan.passSeconds + closing;
  plan.blockBytes = plan.passesPerBlock * passBytes + closingBytes;
  const double tailPasses = static_cast<double>(std::min(plan.blockBytes, kAdapterBuffer)) / passBytes;
  plan.tailSeconds = std::min(tailPasses * plan.passSeconds, plan.blockSeconds);
  return plan;
}

double BurstPlan::PassOffset(unsigned pass) const { return pass * passSeconds; }

}  // namespace capture

#include "simulator/taliq_chip.h"

#include <cmath>

namespace sim {
namespace {

constexpr std::uint8_t kIdTaliq = 0x92;  // identification 9, revision 2
constexpr std::uint8_t kIdTalqM = 0x61;  // identification 6, revision 1

// Factory image: timer trigger every 101 x 512 us, fast controllers, all error detection on.
constexpr std::uint32_t kFactoryCfg1 = 0x3F771048;
constexpr std::uint32_t kFactoryCfg2 = 0x00141164;
constexpr std::uint32_t kUnitGain = 0x04000400;

constexpr double kAdcCountsPerMv = 8192.0 / 1500.0;  // 14-bit ADC, 2^13 counts = 1.5 V
constexpr double kTimerClockHz = 1e6;

// Status bits that belong to each error group (EVLOW, EADC, EFAST, EABZ, EGAIN, EOFF).
constexpr std::uint16_t kErrorGroupBits[6] = {0x0001, 0x0006, 0x0008, 0x0010, 0x0060, 0x0180};

}  // namespace

TaliqChip::TaliqChip(Variant variant, const ChannelSetup& setup, Clock clock)
    : InterpolatorChip(setup, std::move(clock), variant == Variant::Taliq ? kIdTaliq : kIdTalqM,
                       {kFactoryCfg1, kFactoryCfg2, kUnitGain, 0, 0}),
      variant_(variant) {}

void TaliqChip::PowerOn() {
  InterpolatorChip::PowerOn();
  mval_ = 0;
  mvalUnread_ = false;
  timerTriggered_ = false;
  overflow_ = false;
  ConfigChanged(1, 0);
}

InterpolatorChip::FrontEnd TaliqChip::CurrentFrontEnd() const {
  // Input range 1 V, 500 mV, 250 mV, 80 mV: the input amplifier's gain; the M variant has 1 V only.
  static constexpr double kInputGain[] = {1.0, 2.0, 4.0, 12.5};
  const double gain = variant_ == Variant::Taliq
                          ? kInputGain[(Config(0) >> 14) & 3]
                          : 1.0;
  return {.countsPerMv = kAdcCountsPerMv * gain,
          .fullScale = 8191.0,
          .correctedPerAdc = 2.0,  // corrected values have half the ADC's step
          .correctedTarget = 5461.0};
}

double TaliqChip::CountsPerPeriod() const {
  static constexpr double kRates[] = {2000, 1600, 1000, 800, 500, 400, 200, 100, 2048, 1024, 512, 256, 128};
  const std::uint32_t code = Config(0) & 0x0F;
  return code < 13 ? kRates[code] : kRates[2];
}

std::uint16_t TaliqChip::ErrorMask(int firstBit) const {
  const std::uint32_t cfg1 = Config(0);
  std::uint16_t mask = 0;
  for (int k = 0; k < 6; ++k) {
    if (cfg1 & (1u << (firstBit + k))) mask |= kErrorGroupBits[k];
  }
  return mask;
}

std::uint16_t TaliqChip::ErrorBits(const Measurement& m) const {
  std::uint16_t bits = 0;
  if (m.vectorLow) bits |= kEvLow;
  if (m.clipCos) bits |= kEcAdc;
  if (m.clipSin) bits |= kEsAdc;
  if (m.tooFast) bits |= kEFast;
  if (m.tooFast || m.vectorLow) bits |= 0x0010;  // EABZ: the A/B/Z outputs cannot follow
  if (m.gainLimitCos) bits |= kEcGain;
  if (m.gainLimitSin) bits |= kEsGain;
  if (m.offsetLimitCos) bits |= kEcOff;
  if (m.offsetLimitSin) bits |= kEsOff;
  return bits & ErrorMask(16);
}

std::uint16_t TaliqChip::StoredErrorMask() const { return ErrorMask(16) & ErrorMask(24); }

double TaliqChip::TriggerPeriod() {
  // TIMER 0 switches the timer off; VT selects the time constant.
  static constexpr double kTimeConstant[] = {32, 512, 8192, 32768};
  const std::uint32_t cfg2 = Config(1);
  const std::uint32_t timer = cfg2 & 0xFF;
  return timer == 0 ? 0.0 : timer * kTimeConstant[(cfg2 >> 8) & 3] / kTimerClockHz;
}

void TaliqChip::RunTriggerTimer() {
  const double period = TriggerPeriod();
  if (period <= 0.0) return;
  const auto tick = static_cast<std::int64_t>(std::floor(Now() / period));
  if (tick == lastTrigger_) return;
  if (mvalUnread_ || tick - lastTrigger_ >= 2) overflow_ = true;
  lastTrigger_ = tick;
  mval_ = static_cast<std::uint32_t>(CountAt(tick * period)) << 2;
  mvalUnread_ = true;
  timerTriggered_ = true;
}

bool TaliqChip::ReadSpecific(std::uint8_t alignedAddress, std::uint32_t& value) {
  if (alignedAddress == kMval) {
    RunTriggerTimer();
    mvalUnread_ = false;
    value = mval_;
    return true;
  }
  if (alignedAddress == kStat) {
    RunTriggerTimer();
    value = StatusWord() | (timerTriggered_ ? std::uint32_t{kTriggeredByTimer} : 0u) |
            (overflow_ ? std::uint32_t{kTriggerOverflow} : 0u);
    overflow_ = false;
    return true;
  }
  return false;
}

void TaliqChip::ConfigChanged(int word, std::uint32_t) {
  if (word != 1) return;
  // A new timer setting starts counting afresh.
  const double period = TriggerPeriod();
  if (period > 0.0) lastTrigger_ = static_cast<std::int64_t>(std::floor(Now() / period));
}

}  // namespace sim

#include "simulator/morva_module.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr std::uint8_t kIdMorva = 0x93;  // a Taliq core (identification 9), revision 3

// Factory image: amplifier gain 16 under automatic control, one output period per input period.
constexpr std::uint32_t kFactoryCfg1 = 0x00007000;
constexpr std::uint32_t kFactoryCfg2 = 0x00140000;
constexpr std::uint32_t kUnitGain = 0x04000400;

constexpr double kAmplifierGains[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128};
constexpr int kAmplifierCodes = 14;
constexpr double kAdcCountsPerMvAtUnitGain = 2048.0 / 2500.0;
constexpr double kAdcFullScale = 32767.0;
constexpr double kAutoGainCeiling = 20000.0;  // peak counts the automatic gain aims below
constexpr double kAutoGainFloor = 2500.0;     // below this even the largest gain is not enough

constexpr std::uint16_t kEAdOvr = 1u << 4;
constexpr std::uint16_t kEPgaL = 1u << 9;
constexpr std::uint16_t kEPgaH = 1u << 10;

constexpr std::uint32_t kDisableAutoGain = 1u << 19;

}  // namespace

MorvaModule::MorvaModule(const ChannelSetup& setup, Clock clock)
    : InterpolatorChip(setup, std::move(clock), kIdMorva, {kFactoryCfg1, kFactoryCfg2, kUnitGain, 0, 0}) {}

void MorvaModule::PowerOn() {
  lastAutomaticGain_ = -1;
  calibrating_ = false;
  calibrationStatus_ = 0;
  temperatureMaxLatch_ = 0;
  temperature_ = temperatureMax_ = TemperatureAt(Now());
  InterpolatorChip::PowerOn();
  Config(0) &= ~kCalRun;
}

double MorvaModule::TemperatureAt(double now) const {
  // Warms up after power-on, then drifts slowly around its mean.
  const double warmUp = 1.5 * (1.0 - std::exp(-now / 45.0));
  return setup_.morva.temperatureC - 1.5 + warmUp + 2.0 * std::sin(2.0 * std::numbers::pi * now / 97.0);
}

InterpolatorChip::FrontEnd MorvaModule::CurrentFrontEnd() const {
  const std::uint32_t cfg1 = Config(0);
  const std::uint32_t code = (cfg1 >> 12) & 0x0F;
  const double gain = code < kAmplifierCodes ? kAmplifierGains[code] : kAmplifierGains[kAmplifierCodes - 1];
  return {.countsPerMv = kAdcCountsPerMvAtUnitGain * gain,
          .fullScale = kAdcFullScale,
          .correctedPerAdc = 1.0,
          .correctedTarget = 12000.0,
          .sinPolarity = (cfg1 & (1u << 16)) ? -1.0 : 1.0,
          .cosPolarity = (cfg1 & (1u << 17)) ? -1.0 : 1.0};
}

double MorvaModule::CountsPerPeriod() const {
  const std::uint32_t multiplier = ((Config(0) >> 24) & 0x3F) + 1;
  return 4.0 * multiplier;  // four edges per output period
}

std::uint16_t MorvaModule::ErrorBits(const Measurement& m) const {
  std::uint16_t bits = 0;
  if (m.vectorLow) bits |= kEvLow;
  if (m.clipCos) bits |= kEcAdc;
  if (m.clipSin) bits |= kEsAdc;
  if (m.clipSin || m.clipCos) bits |= kEAdOvr;
  if (m.tooFast) bits |= kEFast;
  if (m.gainLimitCos) bits |= kEcGain;
  if (m.gainLimitSin) bits |= kEsGain;
  if (m.offsetLimitCos) bits |= kEcOff;
  if (m.offsetLimitSin) bits |= kEsOff;
  if (gainTooHigh_) bits |= kEPgaL;
  if (gainTooLow_) bits |= kEPgaH;
  return bits;
}

void MorvaModule::ChooseAmplifierGain() {
  const auto& s = Signal().Setup();
  const double peakMv = s.amplitudeMv * (1.0 + std::max(s.sinAmplitudeError, s.cosAmplitudeError)) +
                        std::max(std::fabs(s.sinOffsetMv), std::fabs(s.cosOffsetMv));
  int code = 0;
  while (code + 1 < kAmplifierCodes &&
         peakMv * kAdcCountsPerMvAtUnitGain * kAmplifierGains[code + 1] <= kAutoGainCeiling) {
    ++code;
  }
  const double peakCounts = peakMv * kAdcCountsPerMvAtUnitGain * kAmplifierGains[code];
  gainTooHigh_ = code == 0 && peakCounts > kAutoGainCeiling;
  gainTooLow_ = code == kAmplifierCodes - 1 && peakCounts < kAutoGainFloor;
  // The controller acts on a change of the signal level; a gain written meanwhile stays.
  if (code == lastAutomaticGain_) return;
  lastAutomaticGain_ = code;
  Config(0) = (Config(0) & ~0xF000u) | (static_cast<std::uint32_t>(code) << 12);
}

void MorvaModule::Advance(double now) {
  temperature_ = TemperatureAt(now);
  temperatureMax_ = std::max(temperatureMax_, temperature_);
  if ((Config(0) & kDisableAutoGain) == 0) {
    ChooseAmplifierGain();
  } else {
    gainTooHigh_ = gainTooLow_ = false;
  }
  if (calibrating_ && now - calibrationStart_ >= setup_.morva.calibrationSeconds) {
    calibrating_ = false;
    Config(0) &= ~kCalRun;
    if (std::fabs(Signal().Speed(now)) < 0.01) {
      calibrationStatus_ = kCalibrationNoMovement;
    } else if (Current().vectorLow) {
      calibrationStatus_ = kCalibrationSignalLow;
    } else {
      calibrationStatus_ = kCalibrationReady;
    }
  }
}

void MorvaModule::ConfigChanged(int word, std::uint32_t before) {
  if (word != 0 || ((before ^ Config(0)) & kCalRun) == 0) return;
  if (Config(0) & kCalRun) {
    calibrating_ = true;
    calibrationStart_ = Now();
    calibrationStatus_ = 0;
  } else if (calibrating_) {
    calibrating_ = false;
    calibrationStatus_ = kCalibrationAborted;
  }
}

bool MorvaModule::ReadSpecific(std::uint8_t alignedAddress, std::uint32_t& value) {
  auto signed16 = [](double v) { return static_cast<std::uint32_t>(std::lround(v)) & 0xFFFF; };
  switch (alignedAddress) {
    case kMval:
      value = 0;  // the module has no measured-value register
      return true;
    case kAppVersion:
      value = setup_.morva.appVersion;
      return true;
    case kBootVersion:
      value = setup_.morva.bootVersion;
      return true;
    case kSerial:
      value = setup_.morva.serialNumber;
      return true;
    case kTemperature:
      value = signed16(temperature_) | (signed16(temperatureMax_) << 16);
      return true;
    case kCalibrationStatus:
      value = calibrationStatus_;
      return true;
    default:
      return false;
  }
}

bool MorvaModule::WriteSpecific(std::uint8_t address, std::uint8_t value) {
  if (address == kTemperatureMax || address == kTemperatureMax + 1) {
    const int shift = address == kTemperatureMax ? 0 : 8;
    temperatureMaxLatch_ = static_cast<std::uint16_t>((temperatureMaxLatch_ & ~(0xFF << shift)) | (value << shift));
    // The reset takes effect with the high byte, once the whole word reads 0xFFFF.
    if (shift == 8 && temperatureMaxLatch_ == 0xFFFF) temperatureMax_ = temperature_;
    return true;
  }
  if (address == kStoreCalibration) {
    if (value == 1 && (calibrationStatus_ & kCalibrationReady)) ++calibrationStores_;
    return true;
  }
  return false;
}

}  // namespace sim

#include "simulator/interpolator_chip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr double kGainCodeMax = 2047.0;
constexpr double kOffsetCodeMax = 4095.0;
constexpr int kCorrectedMagnitudeMax = 0x3FFF;
constexpr int kPhaseStepsPerPeriod = 16384;
// The outputs cannot produce edges faster than this divided by the minimum edge interval.
constexpr double kMaxEdgeRate = 40e6;

// Setting time of a controller by its two-bit speed field: very slow, slow, fast, very fast.
double ControllerTimeConstant(std::uint32_t speed) {
  static constexpr double kSeconds[] = {4.0, 1.0, 0.25, 0.06};
  return kSeconds[speed & 3];
}

std::uint32_t SignMagnitude14(double value) {
  const int magnitude = std::min(static_cast<int>(std::lround(std::fabs(value))), kCorrectedMagnitudeMax);
  return static_cast<std::uint32_t>(magnitude) | (value < 0 && magnitude != 0 ? 0x8000u : 0u);
}

std::uint32_t Signed13(double value) { return static_cast<std::uint32_t>(std::lround(value)) & 0x1FFF; }

double FromSigned13(std::uint32_t bits) {
  const int value = static_cast<int>(bits & 0x1FFF);
  return value >= 0x1000 ? value - 0x2000 : value;
}

}  // namespace

InterpolatorChip::InterpolatorChip(const ChannelSetup& setup, Clock clock, std::uint8_t identification,
                                   const ConfigWords& factoryConfig)
    : setup_(setup),
      clock_(std::move(clock)),
      identification_(identification),
      signal_(setup.signal, 0x5A17u + identification),
      eeprom_(clock_) {
  auto& bytes = eeprom_.Bytes();
  bytes.fill(0xFF);
  bytes[0] = kProgrammedMarker;
  for (int word = 0; word < 5; ++word) {
    for (int k = 0; k < 4; ++k) bytes[0x0C + 4 * word + k] = static_cast<std::uint8_t>(factoryConfig[word] >> (8 * k));
  }
  for (const auto& [address, value] : setup.eeprom) bytes[address] = value;
}

void InterpolatorChip::PowerOn() {
  eeprom_.Reset();
  hardwareAddress_ = setup_.hwaPins & 0x0F;
  config_ = {};
  config_[2] = 0x04000400;
  LoadConfigFromEeprom();
  referenceSeen_ = false;
  storedErrors_ = 0;
  lastEvaluation_ = Now();
  lastPosition_ = signal_.Position(lastEvaluation_);
  countOffset_ = 0;
  countOffset_ = Count();
  Evaluate();
}

void InterpolatorChip::LoadConfigFromEeprom() {
  const auto& bytes = eeprom_.Bytes();
  if (bytes[0] != kProgrammedMarker) return;
  for (int word = 0; word < 5; ++word) {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) value |= static_cast<std::uint32_t>(bytes[0x0C + 4 * word + k]) << (8 * k);
    config_[word] = value;
  }
  gainCos_ = config_[2] & 0x7FF;
  gainSin_ = (config_[2] >> 16) & 0x7FF;
  offsetCos_ = FromSigned13(config_[3]);
  offsetSin_ = FromSigned13(config_[3] >> 16);
}

void InterpolatorChip::ResetControllers() {
  gainSin_ = gainCos_ = 1024.0;
  offsetSin_ = offsetCos_ = 0.0;
}

std::int64_t InterpolatorChip::CountAt(double t) const {
  return static_cast<std::int64_t>(std::floor(signal_.Position(t) * CountsPerPeriod())) - countOffset_;
}

void InterpolatorChip::Evaluate() {
  const double now = Now();
  const double seconds = std::max(0.0, now - lastEvaluation_);
  lastEvaluation_ = now;
  Advance(now);

  Measurement m;
  m.position = signal_.Position(now);
  if (signal_.ReferenceBetween(lastPosition_, m.position)) referenceSeen_ = true;
  lastPosition_ = m.position;

  const FrontEnd fe = CurrentFrontEnd();
  RunControllers(seconds, fe);

  const SensorVoltages v = signal_.Voltages(now);
  auto convert = [&](double mv, bool& clipped) {
    const double counts = std::round(mv * fe.countsPerMv);
    clipped = std::fabs(counts) >= fe.fullScale;
    return static_cast<int>(std::clamp(counts, -fe.fullScale, fe.fullScale));
  };
  m.adcSin = convert(fe.sinPolarity * v.sinMv, m.clipSin);
  m.adcCos = convert(fe.cosPolarity * v.cosMv, m.clipCos);
  auto correct = [&](int adc, double offset, double gain) {
    return fe.correctedPerAdc * (adc - offset / 2.0) * (gain / 2048.0 + 0.5);
  };
  m.corrSin = correct(m.adcSin, offsetSin_, gainSin_);
  m.corrCos = correct(m.adcCos, offsetCos_, gainCos_);
  m.vector = std::hypot(m.corrSin, m.corrCos);
  m.vectorLow = m.vector < fe.correctedTarget / 4.0;
  const std::uint32_t tpp = 1u << ((config_[0] >> 8) & 7);
  m.tooFast = std::fabs(signal_.Speed(now)) * CountsPerPeriod() > kMaxEdgeRate / tpp;

  const auto& s = signal_.Setup();
  const bool controllersOn = (config_[1] & (1u << 16)) == 0;
  auto gainLimited = [&](double amplitudeError) {
    const double code = GainCode(amplitudeError, fe);
    return controllersOn && (code < 0.0 || code > kGainCodeMax);
  };
  auto offsetLimited = [&](double offsetMv) {
    return controllersOn && std::fabs(OffsetCode(offsetMv, fe)) > kOffsetCodeMax;
  };
  m.gainLimitSin = gainLimited(s.sinAmplitudeError);
  m.gainLimitCos = gainLimited(s.cosAmplitudeError);
  m.offsetLimitSin = offsetLimited(s.sinOffsetMv);
  m.offsetLimitCos = offsetLimited(s.cosOffsetMv);
  measurement_ = m;
  storedErrors_ |= ErrorBits(m) & StoredErrorMask();
}

double InterpolatorChip::GainCode(double amplitudeError, const FrontEnd& fe) const {
  // The controller sees the amplitude where the scale is now, lower in a contaminated section.
  const double amplitude =
      signal_.AmplitudeMv(lastPosition_) * (1.0 + amplitudeError) * fe.countsPerMv * fe.correctedPerAdc;
  // No signal at all: the controller runs into its upper limit.
  return amplitude > 0.0 ? (fe.correctedTarget / amplitude - 0.5) * 2048.0 : kGainCodeMax + 1.0;
}

double InterpolatorChip::OffsetCode(double offsetMv, const FrontEnd& fe) const {
  return 2.0 * offsetMv * fe.countsPerMv;
}

void InterpolatorChip::RunControllers(double seconds, const FrontEnd& fe) {
  if ((config_[1] & (1u << 16)) != 0) return;  // DISCTL: controllers held
  const auto& s = signal_.Setup();
  const double gainStep = 1.0 - std::exp(-seconds / ControllerTimeConstant(config_[1] >> 17));
  const double offsetStep = 1.0 - std::exp(-seconds / ControllerTimeConstant(config_[1] >> 19));
  auto pull = [](double& state, double target, double step) { state += (target - state) * step; };
  auto gainTarget = [&](double amplitudeError) {
    return std::clamp(GainCode(amplitudeError, fe), 0.0, kGainCodeMax);
  };
  auto offsetTarget = [&](double offsetMv) {
    return std::clamp(OffsetCode(offsetMv, fe), -kOffsetCodeMax, kOffsetCodeMax);
  };
  pull(gainSin_, gainTarget(s.sinAmplitudeError), gainStep);
  pull(gainCos_, gainTarget(s.cosAmplitudeError), gainStep);
  pull(offsetSin_, offsetTarget(fe.sinPolarity * s.sinOffsetMv), offsetStep);
  pull(offsetCos_, offsetTarget(fe.cosPolarity * s.cosOffsetMv), offsetStep);
}

std::uint32_t InterpolatorChip::StatusWord() {
  const std::uint16_t errors = ErrorBits(measurement_) | storedErrors_;
  storedErrors_ = 0;
  return errors | (referenceSeen_ ? std::uint32_t{kZStat} : 0u) | (static_cast<std::uint32_t>(identification_) << 16);
}

std::uint32_t InterpolatorChip::ReadConfigWord(int word) const {
  switch (word) {
    case 2:
      return static_cast<std::uint32_t>(std::lround(gainCos_)) |
             (static_cast<std::uint32_t>(std::lround(gainSin_)) << 16);
    case 3:
      return Signed13(offsetCos_) | (Signed13(offsetSin_) << 16);
    default:
      return config_[word];
  }
}

void InterpolatorChip::WriteConfigByte(std::uint8_t address, std::uint8_t value) {
  const int word = (address - kCfg1) / 4;
  const int shift = 8 * ((address - kCfg1) % 4);
  const std::uint32_t before = ReadConfigWord(word);
  const std::uint32_t after = (before & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift);
  config_[word] = after;
  if (word == 2) {
    gainCos_ = after & 0x7FF;
    gainSin_ = (after >> 16) & 0x7FF;
  } else if (word == 3) {
    offsetCos_ = FromSigned13(after);
    offsetSin_ = FromSigned13(after >> 16);
  }
  ConfigChanged(word, before);
}

std::uint32_t InterpolatorChip::ReadRegister(std::uint8_t alignedAddress) {
  Evaluate();
  std::uint32_t value = 0;
  if (ReadSpecific(alignedAddress, value)) return value;
  const Measurement& m = measurement_;
  switch (alignedAddress) {
    case kCnt:
      return static_cast<std::uint32_t>(Count()) << 2;
    case kStat:
      return StatusWord();
    case kCfg1:
    case kCfg2:
    case kCntrlG:
    case kCntrlO:
    case kRsv:
      return ReadConfigWord((alignedAddress - kCfg1) / 4);
    case kEeprom:
      return eeprom_.ReadAccessWord();
    case kAdc:
      return (static_cast<std::uint32_t>(m.adcCos) & 0xFFFF) | (static_cast<std::uint32_t>(m.adcSin) << 16);
    case kCadc:
      return SignMagnitude14(m.corrCos) | (SignMagnitude14(m.corrSin) << 16);
    case kVel1:
      return static_cast<std::uint32_t>(std::lround(signal_.Speed(Now()) * CountsPerPeriod()));
    case kVel2: {
      const double angle = std::atan2(m.corrSin, m.corrCos) / (2.0 * std::numbers::pi);
      const auto phase = static_cast<std::uint32_t>(
          std::lround((angle - std::floor(angle)) * kPhaseStepsPerPeriod) % kPhaseStepsPerPeriod);
      const auto vector = static_cast<std::uint32_t>(std::min(std::lround(m.vector), 0x7FFFL));
      return phase | (vector << 16);
    }
    default:
      return 0;
  }
}

void InterpolatorChip::WriteByte(std::uint8_t address, std::uint8_t value) {
  Evaluate();
  if (WriteSpecific(address, value)) return;
  if (address == kCmd) {
    ExecuteCommand(value);
  } else if (address >= kCfg1 && address < kEeprom) {
    WriteConfigByte(address, value);
  } else if (address >= kEeprom && address < kAdc) {
    eeprom_.WriteAccessByte(static_cast<std::uint8_t>(address - kEeprom), value);
  }
  // Every other address is read-only or unused: the write has no effect.
}

void InterpolatorChip::ExecuteCommand(std::uint8_t code) {
  if (code & kResetCount) countOffset_ += Count();
  if (code & kResetControllers) ResetControllers();
  if (code & kClearReference) referenceSeen_ = false;
  if (code & kReloadConfig) LoadConfigFromEeprom();
  if (code & kSetHardwareAddress) hardwareAddress_ = setup_.hwaPins & 0x0F;
}

bool InterpolatorChip::ReadSpecific(std::uint8_t, std::uint32_t&) { return false; }
bool InterpolatorChip::WriteSpecific(std::uint8_t, std::uint8_t) { return false; }

}  // namespace sim

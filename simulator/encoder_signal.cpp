#include "simulator/encoder_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

EncoderSignal::EncoderSignal(const SignalSpec& spec, std::uint32_t noiseSeed)
    : spec_(spec), noise_(noiseSeed) {}

SensorVoltages EncoderSignal::Voltages(double t) {
  const double angle = 2.0 * std::numbers::pi * Position(t);
  std::uniform_real_distribution<double> noise(-spec_.noiseMv, spec_.noiseMv);
  const bool noisy = spec_.noiseMv > 0.0;
  SensorVoltages v;
  v.sinMv = spec_.amplitudeMv * (1.0 + spec_.sinAmplitudeError) * std::sin(angle) +
            spec_.sinOffsetMv + (noisy ? noise(noise_) : 0.0);
  v.cosMv = spec_.amplitudeMv * (1.0 + spec_.cosAmplitudeError) * std::cos(angle) +
            spec_.cosOffsetMv + (noisy ? noise(noise_) : 0.0);
  return v;
}

bool EncoderSignal::ReferenceBetween(double fromPosition, double toPosition) const {
  if (spec_.referenceSpacing <= 0.0) return false;
  const double low = std::min(fromPosition, toPosition) / spec_.referenceSpacing;
  const double high = std::max(fromPosition, toPosition) / spec_.referenceSpacing;
  // A mark exactly at the start was already passed by the previous movement.
  return std::floor(high) > std::floor(low);
}

}  // namespace sim

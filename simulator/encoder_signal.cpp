#include "simulator/encoder_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

EncoderSignal::EncoderSignal(const SignalSetup& setup, std::uint32_t noiseSeed)
    : setup_(setup), noise_(noiseSeed) {}

SensorVoltages EncoderSignal::Voltages(double t) {
  const double angle = 2.0 * std::numbers::pi * Position(t);
  std::uniform_real_distribution<double> noise(-setup_.noiseMv, setup_.noiseMv);
  const bool noisy = setup_.noiseMv > 0.0;
  SensorVoltages v;
  v.sinMv = setup_.amplitudeMv * (1.0 + setup_.sinAmplitudeError) * std::sin(angle) +
            setup_.sinOffsetMv + (noisy ? noise(noise_) : 0.0);
  v.cosMv = setup_.amplitudeMv * (1.0 + setup_.cosAmplitudeError) * std::cos(angle) +
            setup_.cosOffsetMv + (noisy ? noise(noise_) : 0.0);
  return v;
}

bool EncoderSignal::ReferenceBetween(double fromPosition, double toPosition) const {
  if (setup_.referenceSpacing <= 0.0) return false;
  const double low = std::min(fromPosition, toPosition) / setup_.referenceSpacing;
  const double high = std::max(fromPosition, toPosition) / setup_.referenceSpacing;
  // A mark exactly at the start was already passed by the previous movement.
  return std::floor(high) > std::floor(low);
}

}  // namespace sim

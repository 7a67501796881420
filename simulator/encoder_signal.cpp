#include "simulator/encoder_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

EncoderSignal::EncoderSignal(const SignalSetup& setup, std::uint32_t noiseSeed)
    : setup_(setup), noise_(noiseSeed) {}

double EncoderSignal::SpeedBefore() const {
  return setup_.profile == SpeedProfile::Start ? 0.0 : setup_.speed;
}

double EncoderSignal::SpeedAfter() const {
  switch (setup_.profile) {
    case SpeedProfile::Stop:
      return 0.0;
    case SpeedProfile::Reversal:
      return -setup_.speed;
    default:
      return setup_.speed;
  }
}

// A start, stop or reversal changes the speed linearly from SpeedBefore() to SpeedAfter() during
// the ramp; the position is the speed's integral.
double EncoderSignal::Position(double t) const {
  if (setup_.profile == SpeedProfile::Vibration) {
    return setup_.speed * t + setup_.vibrationPeriods * std::sin(kTwoPi * setup_.vibrationHz * t);
  }
  const double before = SpeedBefore();
  const double after = SpeedAfter();
  const double at = setup_.profileAt;
  const double ramp = setup_.profileRamp;
  if (t < at) return before * t;
  if (t < at + ramp) {
    const double into = t - at;
    return before * t + (after - before) * into * into / (2.0 * ramp);
  }
  return before * at + (before + after) * ramp / 2.0 + after * (t - at - ramp);
}

double EncoderSignal::Speed(double t) const {
  if (setup_.profile == SpeedProfile::Vibration) {
    const double omega = kTwoPi * setup_.vibrationHz;
    return setup_.speed + setup_.vibrationPeriods * omega * std::cos(omega * t);
  }
  const double at = setup_.profileAt;
  if (t < at) return SpeedBefore();
  if (t < at + setup_.profileRamp) return SpeedBefore() + (SpeedAfter() - SpeedBefore()) * (t - at) / setup_.profileRamp;
  return SpeedAfter();
}

double EncoderSignal::AmplitudeMv(double position) const {
  const double from = std::min(setup_.contaminationFrom, setup_.contaminationTo);
  const double to = std::max(setup_.contaminationFrom, setup_.contaminationTo);
  const bool contaminated = position >= from && position < to;
  return setup_.amplitudeMv * (contaminated ? 1.0 - setup_.contaminationDrop : 1.0);
}

SensorVoltages EncoderSignal::Voltages(double t) {
  const double position = Position(t);
  const double angle = kTwoPi * position;
  const double sinAngle = angle + setup_.phaseErrorDeg * std::numbers::pi / 180.0;
  // The same harmonics distort both signals, each relative to its own fundamental.
  auto sine = [this](double a) {
    return std::sin(a) + setup_.harmonic2 * std::sin(2.0 * a) + setup_.harmonic3 * std::sin(3.0 * a);
  };
  auto cosine = [this](double a) {
    return std::cos(a) + setup_.harmonic2 * std::cos(2.0 * a) + setup_.harmonic3 * std::cos(3.0 * a);
  };
  std::uniform_real_distribution<double> noise(-setup_.noiseMv, setup_.noiseMv);
  const bool noisy = setup_.noiseMv > 0.0;
  const double amplitude = AmplitudeMv(position);
  SensorVoltages v;
  v.sinMv = amplitude * (1.0 + setup_.sinAmplitudeError) * sine(sinAngle) + setup_.sinOffsetMv +
            (noisy ? noise(noise_) : 0.0);
  v.cosMv = amplitude * (1.0 + setup_.cosAmplitudeError) * cosine(angle) + setup_.cosOffsetMv +
            (noisy ? noise(noise_) : 0.0);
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

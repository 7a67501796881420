// The encoder in front of a chip: a scale moving by a speed profile, seen as sine and cosine
// voltages with the amplitude, offset, phase and shape errors of a real sensor, a contaminated
// section of the scale, noise and reference marks.
#pragma once

#include <cstdint>
#include <random>

#include "simulator/scenario.h"

namespace sim {

struct SensorVoltages {
  double sinMv = 0.0;
  double cosMv = 0.0;
};

class EncoderSignal {
 public:
  EncoderSignal(const SignalSetup& setup, std::uint32_t noiseSeed);

  const SignalSetup& Setup() const { return setup_; }
  // Scale position in signal periods at time t.
  double Position(double t) const;
  // Scale speed in signal periods per second at time t (sign: direction).
  double Speed(double t) const;
  // The peak amplitude of both signals at a scale position: lower in the contaminated section.
  double AmplitudeMv(double position) const;
  // Sensor voltages at time t, noise included.
  SensorVoltages Voltages(double t);
  // Whether a reference mark lies in the half-open span (lower, upper] of the two positions.
  bool ReferenceBetween(double fromPosition, double toPosition) const;

 private:
  // Speeds before and after a start, stop or reversal; both the set speed otherwise.
  double SpeedBefore() const;
  double SpeedAfter() const;

  SignalSetup setup_;
  std::mt19937 noise_;
};

}  // namespace sim

// The encoder in front of a chip: a scale moving at constant speed, seen as sine and cosine
// voltages with the amplitude and offset errors of a real sensor, noise and reference marks.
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
  double Position(double t) const { return setup_.speed * t; }
  // Sensor voltages at time t, noise included.
  SensorVoltages Voltages(double t);
  // Whether a reference mark lies in the half-open span (lower, upper] of the two positions.
  bool ReferenceBetween(double fromPosition, double toPosition) const;

 private:
  SignalSetup setup_;
  std::mt19937 noise_;
};

}  // namespace sim

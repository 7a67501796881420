// Sample sequences of the emulated encoder's signal, as a capture at a fixed rate would take them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "SarnixApp/analysis/signal_sample.h"
#include "simulator/encoder_signal.h"
#include "simulator/scenario.h"

namespace analysis::testing {

// A signal without the default set-up's errors and noise, moving at 5 periods per second.
inline sim::SignalSetup CleanSignal() {
  sim::SignalSetup s;
  s.speed = 5.0;
  s.amplitudeMv = 500.0;
  s.sinAmplitudeError = s.cosAmplitudeError = 0.0;
  s.sinOffsetMv = s.cosOffsetMv = 0.0;
  s.noiseMv = 0.0;
  return s;
}

// The signal sampled `rateHz` times a second for `seconds`; with `stampMs` the times are whole
// milliseconds, as the recording stamps them.
inline std::vector<SignalSample> SampleSignal(const sim::SignalSetup& setup, double rateHz, double seconds,
                                              bool stampMs = false) {
  sim::EncoderSignal signal(setup, 7);
  std::vector<SignalSample> samples;
  const auto count = static_cast<std::size_t>(rateHz * seconds);
  samples.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rateHz;
    const sim::SensorVoltages v = signal.Voltages(t);
    samples.push_back({stampMs ? std::floor(t * 1000.0) / 1000.0 : t, v.sinMv, v.cosMv});
  }
  return samples;
}

}  // namespace analysis::testing

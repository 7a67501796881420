// What the signal check analyses: a sequence of samples of both encoder signals in time order,
// from a fast capture or a recording, either as the ADC saw them or as the chip corrected them.
#pragma once

namespace analysis {

struct SignalSample {
  double seconds = 0.0;  // time of the sample from any fixed start
  double sinMv = 0.0;
  double cosMv = 0.0;
};

}  // namespace analysis

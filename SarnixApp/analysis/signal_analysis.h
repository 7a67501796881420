// The analysis of one sample sequence: its periods' figures and what they say together.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "SarnixApp/analysis/period_fit.h"
#include "SarnixApp/analysis/signal_sample.h"

namespace analysis {

struct SignalAnalysis {
  std::vector<PeriodFigures> periods;  // in time order
  std::size_t samples = 0;
  std::size_t sparsePeriods = 0;  // periods passed with too few samples to fit
  double seconds = 0.0;           // from the first sample to the last

  int ForwardPeriods() const;
  int BackwardPeriods() const;
};

SignalAnalysis AnalyseSignal(std::span<const SignalSample> samples, double nominalMv);

}  // namespace analysis

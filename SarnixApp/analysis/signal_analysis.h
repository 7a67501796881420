// The analysis of one sample sequence: its periods' figures and what they say together.
#pragma once

#include <array>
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

// Both sequences; where they were taken at the same times (the raw and the corrected values of
// one recording) they share the periods, split by the first.
std::array<SignalAnalysis, 2> AnalyseSignalPair(std::span<const SignalSample> first,
                                                std::span<const SignalSample> second, double nominalMv);

}  // namespace analysis

#include "SarnixApp/analysis/signal_analysis.h"

#include <algorithm>

#include "SarnixApp/analysis/signal_periods.h"

namespace analysis {

int SignalAnalysis::ForwardPeriods() const {
  return static_cast<int>(std::ranges::count_if(periods, [](const PeriodFigures& p) { return p.speed > 0.0; }));
}

int SignalAnalysis::BackwardPeriods() const { return static_cast<int>(periods.size()) - ForwardPeriods(); }

SignalAnalysis AnalyseSignal(std::span<const SignalSample> samples, double nominalMv) {
  SignalAnalysis result;
  result.samples = samples.size();
  if (samples.size() >= 2) result.seconds = samples.back().seconds - samples.front().seconds;
  for (const PeriodSpan& period : SplitPeriods(samples)) {
    if (auto figures = FitPeriod(samples, period, nominalMv)) {
      result.periods.push_back(*figures);
    } else {
      ++result.sparsePeriods;
    }
  }
  return result;
}

}  // namespace analysis

/*
 * Turns sample sequences into per-period figures. SplitPeriods finds the periods, and FitPeriod or
 * FitPeriodPair fits each one; a period that yields no figures is counted as sparse. When two
 * sequences share exact timestamps, the periods are split once, from the first sequence, and
 * applied to both.
 */
#include "SarnixApp/analysis/signal_analysis.h"

#include <algorithm>

#include "SarnixApp/analysis/signal_periods.h"

namespace analysis {

// Only a strictly positive speed counts as forward. A speed of zero or NaN therefore falls under
// BackwardPeriods.
int SignalAnalysis::ForwardPeriods() const {
  return static_cast<int>(std::ranges::count_if(periods, [](const PeriodFigures& p) { return p.speed > 0.0; }));
}

int SignalAnalysis::BackwardPeriods() const { return static_cast<int>(periods.size()) - ForwardPeriods(); }

namespace {

SignalAnalysis Empty(std::span<const SignalSample> samples) {
  SignalAnalysis result;
  result.samples = samples.size();
  // With zero or one sample the duration stays 0.
  if (samples.size() >= 2) result.seconds = samples.back().seconds - samples.front().seconds;
  return result;
}

bool SameTimes(std::span<const SignalSample> first, std::span<const SignalSample> second) {
  // ranges::equal also returns false when the lengths differ. The times are compared as exact
  // doubles.
  return std::ranges::equal(first, second, [](const SignalSample& a, const SignalSample& b) { return a.seconds == b.seconds; });
}

}  // namespace

std::array<SignalAnalysis, 2> AnalyseSignalPair(std::span<const SignalSample> first,
                                                std::span<const SignalSample> second, double nominalMv) {
  if (!SameTimes(first, second)) return {AnalyseSignal(first, nominalMv), AnalyseSignal(second, nominalMv)};
  std::array<SignalAnalysis, 2> results{Empty(first), Empty(second)};
  for (const PeriodSpan& period : SplitPeriods(first)) {
    const auto figures = FitPeriodPair(first, second, period, nominalMv);
    // Each sequence's fit is counted on its own, so the same period can be fitted in one result
    // and sparse in the other. The two period counts can therefore differ.
    for (std::size_t k = 0; k < 2; ++k) {
      if (figures[k]) {
        results[k].periods.push_back(*figures[k]);
      } else {
        ++results[k].sparsePeriods;
      }
    }
  }
  return results;
}

SignalAnalysis AnalyseSignal(std::span<const SignalSample> samples, double nominalMv) {
  SignalAnalysis result = Empty(samples);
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

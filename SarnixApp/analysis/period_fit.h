// The figures of one signal period, from least-squares fits of both signals against the angle
// the scale moved through in the period (from the period's crossings in time, so harmonics and
// offsets do not bend it), and of the conic through its Lissajous figure.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "SarnixApp/analysis/signal_periods.h"
#include "SarnixApp/analysis/signal_sample.h"

namespace analysis {

struct PeriodFigures {
  double seconds = 0.0;  // the middle of the period
  double speed = 0.0;    // periods per second, signed by the direction
  double sinAmplitudeMv = 0.0;
  double cosAmplitudeMv = 0.0;
  double amplitudeRatio = 0.0;  // sine over cosine
  double sinOffsetMv = 0.0;
  double cosOffsetMv = 0.0;
  double phaseShiftDeg = 0.0;         // the sine leads the cosine by this; 90 is right
  double ellipsePhaseShiftDeg = 0.0;  // the same from the conic through the Lissajous figure; NaN
                                      // where the figure is no ellipse
  double vectorMinPercent = 0.0;      // the fitted signals' vector length, relative to nominal
  double vectorMaxPercent = 0.0;
  double shapeDeviationPercent = 0.0;  // RMS of what the fits leave, in % of the mean amplitude
};

// Fewer samples in a period than this give no figures.
inline constexpr std::size_t kMinSamplesPerPeriod = 12;

// Nothing for a period with too few samples or a degenerate fit.
std::optional<PeriodFigures> FitPeriod(std::span<const SignalSample> samples, const PeriodSpan& period,
                                       double nominalMv);

// The same for two sequences taken at the same times (the raw and the corrected signals), which
// share the period and the angle of every sample.
std::array<std::optional<PeriodFigures>, 2> FitPeriodPair(std::span<const SignalSample> first,
                                                          std::span<const SignalSample> second,
                                                          const PeriodSpan& period, double nominalMv);

}  // namespace analysis

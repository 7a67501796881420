// The figures a signal check judges, each taken from every period, and how a value is judged
// against its tolerance: inside the pass band it passes, inside the limits it warns, beyond fails.
#pragma once

#include <array>
#include <string_view>

#include "SarnixApp/analysis/period_fit.h"

namespace analysis {

enum class Verdict { Pass, Warn, Fail };

std::string_view VerdictName(Verdict verdict);  // "pass", "warn", "fail"
Verdict Worse(Verdict a, Verdict b);

struct Tolerance {
  double passLow = 0.0;
  double passHigh = 0.0;
  double limitLow = 0.0;
  double limitHigh = 0.0;

  Verdict Judge(double value) const;
};

struct FigureDefinition {
  std::string_view key;    // name in tolerance files and JSON
  std::string_view label;  // name in tables and reports
  std::string_view unit;
  double PeriodFigures::*member;
};

inline constexpr std::array<FigureDefinition, 10> kCheckFigures{{
    {"sin_amplitude", "Sine amplitude", "mV", &PeriodFigures::sinAmplitudeMv},
    {"cos_amplitude", "Cosine amplitude", "mV", &PeriodFigures::cosAmplitudeMv},
    {"amplitude_ratio", "Amplitude ratio sin/cos", "", &PeriodFigures::amplitudeRatio},
    {"sin_offset", "Sine offset", "mV", &PeriodFigures::sinOffsetMv},
    {"cos_offset", "Cosine offset", "mV", &PeriodFigures::cosOffsetMv},
    {"phase_shift", "Phase shift", "deg", &PeriodFigures::phaseShiftDeg},
    {"phase_shift_ellipse", "Phase shift (ellipse fit)", "deg", &PeriodFigures::ellipsePhaseShiftDeg},
    {"signal_quality_min", "Signal quality min", "%", &PeriodFigures::vectorMinPercent},
    {"signal_quality_max", "Signal quality max", "%", &PeriodFigures::vectorMaxPercent},
    {"shape_deviation", "Shape deviation", "%", &PeriodFigures::shapeDeviationPercent},
}};

}  // namespace analysis

// The conic through a Lissajous figure (cosine on x, sine on y), fitted algebraically: the
// cross-check of the phase shift that needs no time base. For an exact ellipse the fit is exact.
#pragma once

#include <optional>
#include <span>

#include "SarnixApp/analysis/signal_sample.h"

namespace analysis {

struct Ellipse {
  double cosOffsetMv = 0.0;  // centre
  double sinOffsetMv = 0.0;
  double cosAmplitudeMv = 0.0;
  double sinAmplitudeMv = 0.0;
  double phaseErrorDeg = 0.0;  // the sine leads the cosine by 90 degrees plus this
};

// Nothing when the points do not lie on an ellipse (too few, on a line, a hyperbola). `scaleMv`
// (the nominal amplitude) keeps the equations well conditioned.
std::optional<Ellipse> FitEllipse(std::span<const SignalSample> samples, double scaleMv);

}  // namespace analysis

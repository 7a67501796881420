// Splits a sample sequence into signal periods by the unwrapped angle of sine against cosine: a
// period runs from one crossing of a whole turn to the crossing of the next one, forwards or
// backwards. Where the angle turns back before the next whole turn (a reversal, a standstill,
// noise at the crossing) the period starts afresh at its last crossing.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "SarnixApp/analysis/signal_sample.h"

namespace analysis {

struct PeriodSpan {
  std::size_t first = 0;  // index of the first sample after the starting crossing
  std::size_t end = 0;    // one past the last sample before the closing crossing
  // The crossings' times, from a line fitted to the angle around each, so noise hardly moves them
  // and a distortion of the signals moves every crossing alike.
  double startSeconds = 0.0;
  double endSeconds = 0.0;
  int direction = 1;  // +1: the angle increases (sine leads), -1: it decreases
  // The crossing a turn before the start and a turn after the end, where the movement goes on
  // that way without a break; NaN where it does not.
  double previousStartSeconds = 0.0;
  double nextEndSeconds = 0.0;

  double Seconds() const { return endSeconds - startSeconds; }

  // The turns moved from the start, 0 ... 1 within the period, as a polynomial of the time since
  // the start: through the crossings around it, so a steady acceleration is followed exactly.
  struct Turns {
    double c0 = 0.0, c1 = 0.0, c2 = 0.0;
    double At(double sinceStart) const { return c0 + sinceStart * (c1 + sinceStart * c2); }
  };
  Turns TurnsPolynomial() const;
};

// The angle of one sample in turns, in (-0.5, 0.5].
double AngleTurns(const SignalSample& sample);

std::vector<PeriodSpan> SplitPeriods(std::span<const SignalSample> samples);

}  // namespace analysis

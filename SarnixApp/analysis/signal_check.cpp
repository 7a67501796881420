/*
 * RunSignalCheck analyses the raw and corrected sequences together. Judge turns each analysis into
 * per-figure extremes, a mean and verdicts. The check then combines the two verdicts with the
 * minimum period count, and derives the direction and the speed range from the raw periods.
 */
#include "SarnixApp/analysis/signal_check.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {
namespace {

// The NaN defaults stay when no period has a usable value, and the report shows them as "-".
struct Extremes {
  double min = std::numeric_limits<double>::quiet_NaN();
  double max = std::numeric_limits<double>::quiet_NaN();
  double mean = std::numeric_limits<double>::quiet_NaN();
};

// Extremes and mean of a value over the periods, leaving out periods where it is not a number.
template <typename Value>
Extremes Over(const std::vector<PeriodFigures>& periods, Value value) {
  Extremes e;
  double sum = 0.0;
  int count = 0;
  for (const PeriodFigures& p : periods) {
    const double v = value(p);
    if (std::isnan(v)) continue;
    // The first valid value seeds min and max. For values 2, NaN, 4 this gives min 2, max 4 and
    // mean 3.
    e.min = count == 0 ? v : std::min(e.min, v);
    e.max = count == 0 ? v : std::max(e.max, v);
    sum += v;
    ++count;
  }
  if (count > 0) e.mean = sum / count;
  return e;
}

SignalResult Judge(SignalAnalysis analysis, const CheckTolerances& tolerances) {
  SignalResult result;
  result.analysis = std::move(analysis);
  result.verdict = Verdict::Pass;
  for (const FigureDefinition& figure : kCheckFigures) {
    // The pointer to member picks this figure's field out of each period's figures.
    const Extremes e = Over(result.analysis.periods, [&figure](const PeriodFigures& p) { return p.*figure.member; });
    const Tolerance& tolerance = tolerances.For(figure.key);
    // The worst period decides.
    const Verdict verdict = Worse(tolerance.Judge(e.min), tolerance.Judge(e.max));
    result.figures.push_back({&figure, e.min, e.max, e.mean, tolerance, verdict});
    // Starting from Pass, each figure's verdict can only make the signal's verdict worse.
    result.verdict = Worse(result.verdict, verdict);
  }
  return result;
}

}  // namespace

// The key must belong to one of the figures, because the result of find_if is dereferenced
// unchecked.
const FigureResult& SignalResult::Figure(std::string_view key) const {
  return *std::ranges::find_if(figures, [key](const FigureResult& f) { return f.figure->key == key; });
}

std::string_view DirectionName(Direction direction) {
  switch (direction) {
    case Direction::Forward:
      return "forward";
    case Direction::Backward:
      return "backward";
    case Direction::Both:
      return "both";
    case Direction::None:
      // None, and any value outside the enumerators, falls through to "none".
      break;
  }
  return "none";
}

std::string_view CheckResult::VerdictText() const {
  return tooFewPeriods ? "too few periods" : VerdictName(verdict);
}

CheckResult RunSignalCheck(const CheckInput& input, const CheckTolerances& tolerances) {
  CheckResult result;
  auto [raw, corrected] = AnalyseSignalPair(input.raw, input.corrected, tolerances.nominalMv);
  result.raw = Judge(std::move(raw), tolerances);
  result.corrected = Judge(std::move(corrected), tolerances);
  result.referenceMarks = input.referenceMarks;
  const auto& periods = result.raw.analysis.periods;
  const auto minPeriods = static_cast<std::size_t>(tolerances.minPeriods);
  // A short count in either sequence is enough, even if the other has plenty of periods.
  result.tooFewPeriods = periods.size() < minPeriods || result.corrected.analysis.periods.size() < minPeriods;
  result.verdict = result.tooFewPeriods ? Verdict::Fail : Worse(result.raw.verdict, result.corrected.verdict);

  // The direction comes from the raw periods only.
  const bool forward = result.raw.analysis.ForwardPeriods() > 0;
  const bool backward = result.raw.analysis.BackwardPeriods() > 0;
  result.direction = forward && backward ? Direction::Both
                     : forward           ? Direction::Forward
                     : backward          ? Direction::Backward
                                         : Direction::None;
  // The absolute value makes backward periods count as positive speeds.
  const Extremes speed = Over(periods, [](const PeriodFigures& p) { return std::fabs(p.speed); });
  // Without periods the speed extremes are NaN, so the fields keep their 0.0 defaults instead.
  if (!periods.empty()) {
    result.minSpeed = speed.min;
    result.maxSpeed = speed.max;
    result.meanSpeed = speed.mean;
  }
  return result;
}

}  // namespace analysis

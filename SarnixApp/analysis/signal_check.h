// The signal check: both sample sequences (raw ADC and chip-corrected) analysed period by period,
// every figure's extremes judged against the tolerances, and one verdict for the whole check.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "SarnixApp/analysis/check_figures.h"
#include "SarnixApp/analysis/check_tolerances.h"
#include "SarnixApp/analysis/signal_analysis.h"
#include "SarnixApp/analysis/signal_sample.h"

namespace analysis {

struct CheckInput {
  std::vector<SignalSample> raw;        // as the ADCs saw the signals
  std::vector<SignalSample> corrected;  // after the chip's gain and offset correction
  std::optional<int> referenceMarks;    // marks passed, where the source counts them
};

struct FigureResult {
  const FigureDefinition* figure = nullptr;
  double min = 0.0;  // over the periods; NaN without a period
  double max = 0.0;
  double mean = 0.0;
  Tolerance tolerance;
  Verdict verdict = Verdict::Fail;
};

struct SignalResult {
  SignalAnalysis analysis;
  std::vector<FigureResult> figures;  // in the order of kCheckFigures
  Verdict verdict = Verdict::Fail;

  const FigureResult& Figure(std::string_view key) const;
};

enum class Direction { None, Forward, Backward, Both };
std::string_view DirectionName(Direction direction);  // "none", "forward", "backward", "both"

struct CheckResult {
  SignalResult raw;
  SignalResult corrected;
  // Fewer periods than the tolerances ask for in either sequence: a standstill or a short run.
  // Such a check never passes.
  bool tooFewPeriods = true;
  Verdict verdict = Verdict::Fail;
  Direction direction = Direction::None;
  double minSpeed = 0.0;  // periods per second, without sign
  double maxSpeed = 0.0;
  double meanSpeed = 0.0;
  std::optional<int> referenceMarks;

  // "pass", "warn", "fail" or "too few periods".
  std::string_view VerdictText() const;
};

CheckResult RunSignalCheck(const CheckInput& input, const CheckTolerances& tolerances);

}  // namespace analysis

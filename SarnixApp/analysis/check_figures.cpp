#include "SarnixApp/analysis/check_figures.h"

namespace analysis {

std::string_view VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return "pass";
    case Verdict::Warn:
      return "warn";
    case Verdict::Fail:
      return "fail";
  }
  return "fail";
}

Verdict Worse(Verdict a, Verdict b) { return static_cast<int>(a) > static_cast<int>(b) ? a : b; }

Verdict Tolerance::Judge(double value) const {
  if (value >= passLow && value <= passHigh) return Verdict::Pass;
  if (value >= limitLow && value <= limitHigh) return Verdict::Warn;
  return Verdict::Fail;  // NaN as well: a figure that could not be found does not pass
}

}  // namespace analysis

// The tolerances of a signal check: the nominal amplitude, the fewest periods a verdict needs,
// and pass band and limits of every figure. The defaults follow the chip's own limits as the
// measurement displays show them; a small text file keeps a changed set.
//
// File format, one setting a line, '#' starts a comment:
//   nominal_mv = 500
//   min_periods = 3
//   sin_offset = -25 25 -90 90      # pass low, pass high, limit low, limit high
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "SarnixApp/analysis/check_figures.h"

namespace analysis {

struct CheckTolerances {
  double nominalMv = 500.0;
  int minPeriods = 3;
  std::map<std::string, Tolerance, std::less<>> figures;  // by figure key, one for each figure

  static CheckTolerances Defaults();
  const Tolerance& For(std::string_view key) const { return figures.find(key)->second; }
};

// A file names only what differs from the defaults; on failure `error` names the line.
bool ParseTolerances(std::string_view text, CheckTolerances& tolerances, std::string& error);
std::string FormatTolerances(const CheckTolerances& tolerances);

bool LoadTolerancesFile(const std::string& path, CheckTolerances& tolerances, std::string& error);
// Written beside the target and renamed over it, so a failed write leaves the old file whole.
bool SaveTolerancesFile(const std::string& path, const CheckTolerances& tolerances, std::string& error);

}  // namespace analysis

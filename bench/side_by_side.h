// Two ways of doing the same work, measured in alternating rounds of one benchmark: on a shared
// machine a load that comes and goes then meets both alike, so their ratio holds from run to run.
// The figures take the median round of each, so a round another program preempted counts no more
// than any other.
//
// A figure for the final table of scripts/bench is a benchmark with the counters "value",
// "baseline" and "ratio" and a label "UNIT|COUNTER OP LIMIT" (for example "records/s|ratio>=0.9"):
// the unit of value and baseline, and the target.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

struct RoundTimes {
  std::vector<double> subjectSeconds;  // each round's
  std::vector<double> baselineSeconds;
  bool failed = false;

  static double Median(std::vector<double> seconds) {
    if (seconds.empty()) return 0;
    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle;
  }
  double SubjectMedian() const { return Median(subjectSeconds); }
  double BaselineMedian() const { return Median(baselineSeconds); }
};

// Runs `subject` and `baseline` (each returning false on failure) once per iteration, taking
// turns at going first, and keeps the wall time of each round.
template <typename Subject, typename Baseline>
RoundTimes RunSideBySide(benchmark::State& state, Subject&& subject, Baseline&& baseline) {
  using Clock = std::chrono::steady_clock;
  RoundTimes times;
  auto timed = [&times](auto& work, std::vector<double>& rounds) {
    const auto start = Clock::now();
    if (!work()) times.failed = true;
    rounds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  };
  bool subjectFirst = true;
  for (auto _ : state) {
    if (subjectFirst) {
      timed(subject, times.subjectSeconds);
      timed(baseline, times.baselineSeconds);
    } else {
      timed(baseline, times.baselineSeconds);
      timed(subject, times.subjectSeconds);
    }
    subjectFirst = !subjectFirst;
    if (times.failed) {
      state.SkipWithError("a round failed");
      break;
    }
  }
  return times;
}

// Publishes a figure of the final table.
inline void ReportFigure(benchmark::State& state, double value, double baseline, double ratio, const std::string& unit,
                         const std::string& target) {
  state.counters["value"] = value;
  state.counters["baseline"] = baseline;
  state.counters["ratio"] = ratio;
  state.SetLabel(unit + "|" + target);
}

// Throughput figure: `units` of work per round, as units per second of the subject against the
// baseline.
inline void ReportThroughput(benchmark::State& state, const RoundTimes& times, double unitsPerRound,
                             const std::string& unit, const std::string& target) {
  if (times.failed || times.SubjectMedian() <= 0 || times.BaselineMedian() <= 0) return;
  const double subject = unitsPerRound / times.SubjectMedian();
  const double baseline = unitsPerRound / times.BaselineMedian();
  ReportFigure(state, subject, baseline, subject / baseline, unit, target);
}

}  // namespace bench

// Two ways of doing the same work, measured in alternating rounds of one benchmark: on a shared
// machine a load that comes and goes then meets both alike, so their ratio holds from run to run.
//
// A figure for the final table of scripts/bench is a benchmark with the counters "value",
// "baseline" and "ratio" and a label "UNIT|COUNTER OP LIMIT" (for example "records/s|ratio>=0.9"):
// the unit of value and baseline, and the target.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace bench {

struct RoundTimes {
  double subjectSeconds = 0;
  double baselineSeconds = 0;
  bool failed = false;
};

// Runs `subject` and `baseline` (each returning false on failure) once per iteration, taking
// turns at going first, and adds up the wall time of each.
template <typename Subject, typename Baseline>
RoundTimes RunSideBySide(benchmark::State& state, Subject&& subject, Baseline&& baseline) {
  using Clock = std::chrono::steady_clock;
  RoundTimes times;
  auto timed = [&times](auto& work, double& total) {
    const auto start = Clock::now();
    if (!work()) times.failed = true;
    total += std::chrono::duration<double>(Clock::now() - start).count();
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
  if (times.failed || times.subjectSeconds <= 0 || times.baselineSeconds <= 0) return;
  const double rounds = static_cast<double>(state.iterations());
  const double subject = rounds * unitsPerRound / times.subjectSeconds;
  const double baseline = rounds * unitsPerRound / times.baselineSeconds;
  ReportFigure(state, subject, baseline, subject / baseline, unit, target);
}

}  // namespace bench

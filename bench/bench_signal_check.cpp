// The signal check's analysis of 60 s of a fast capture (10 000 samples a second of both the raw
// and the corrected signals): its time, and against a single pass that only computes each
// sample's angle, the least any analysis by periods has to do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "SarnixApp/analysis/signal_check.h"
#include "SarnixApp/analysis/signal_periods.h"
#include "bench/side_by_side.h"
#include "simulator/encoder_signal.h"

namespace {

constexpr double kRateHz = 10000.0;
constexpr double kSeconds = 60.0;

// A moving encoder with the usual sensor errors and noise; the corrected signals without them.
std::vector<analysis::SignalSample> Capture(bool corrected) {
  sim::SignalSetup setup;
  setup.speed = 20.0;
  setup.harmonic3 = 0.01;
  if (corrected) {
    setup.sinAmplitudeError = setup.cosAmplitudeError = 0.0;
    setup.sinOffsetMv = setup.cosOffsetMv = 0.0;
  }
  sim::EncoderSignal signal(setup, corrected ? 2 : 1);
  std::vector<analysis::SignalSample> samples;
  for (int i = 0; i < static_cast<int>(kRateHz * kSeconds); ++i) {
    const double t = i / kRateHz;
    const sim::SensorVoltages v = signal.Voltages(t);
    samples.push_back({t, v.sinMv, v.cosMv});
  }
  return samples;
}

void RunCheckAgainstAnglePass(benchmark::State& state, const char* target) {
  const analysis::CheckInput input{Capture(false), Capture(true), std::nullopt};
  const analysis::CheckTolerances tolerances = analysis::CheckTolerances::Defaults();
  double angles = 0.0;
  const bench::RoundTimes times = bench::RunSideBySide(
      state,
      [&] {
        const analysis::CheckResult result = analysis::RunSignalCheck(input, tolerances);
        benchmark::DoNotOptimize(result);
        return !result.tooFewPeriods;
      },
      [&] {
        for (const auto* samples : {&input.raw, &input.corrected}) {
          for (const analysis::SignalSample& s : *samples) angles += analysis::AngleTurns(s);
        }
        benchmark::DoNotOptimize(angles);
        return true;
      });
  if (times.failed) return;
  const double check = times.SubjectMedian();
  const double pass = times.BaselineMedian();
  bench::ReportFigure(state, check, pass, check / pass, "s for 60 s at 10 kHz", target);
}

BENCHMARK_CAPTURE(RunCheckAgainstAnglePass, time, "value<=1")->MinTime(3.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunCheckAgainstAnglePass, against_angle_pass, "ratio<=3")
    ->MinTime(3.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

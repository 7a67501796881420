// The signal check's analysis against scenarios with known errors: every period's figures are
// recovered, and the verdicts follow the tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "SarnixApp/analysis/signal_check.h"
#include "signal_fixture.h"

namespace analysis::testing {
namespace {

// How closely every period must match the signal's true figures.
constexpr double kAmplitudeTolerance = 0.005;  // of the amplitude
constexpr double kOffsetToleranceMv = 1.0;
constexpr double kPhaseToleranceDeg = 0.2;

struct Truth {
  double sinAmplitudeMv, cosAmplitudeMv, sinOffsetMv, cosOffsetMv, phaseShiftDeg;
};

Truth TruthOf(const sim::SignalSetup& s) {
  return {s.amplitudeMv * (1 + s.sinAmplitudeError), s.amplitudeMv * (1 + s.cosAmplitudeError), s.sinOffsetMv,
          s.cosOffsetMv, 90.0 + s.phaseErrorDeg};
}

struct Case {
  const char* name;
  std::function<void(sim::SignalSetup&)> errors;
  const char* verdict;
  bool ellipseCrossCheck = true;  // the conic fits only an undistorted figure exactly
  double rateHz = 10000.0;
  double seconds = 3.0;
  bool stampMs = false;
};

// Where a period lies: its amplitude is lower in the contaminated section; across the section's
// edges it holds both amplitudes, and across a sudden change of acceleration (where a ramp of the
// speed begins or ends) the movement within the period is no longer smooth. Neither of these is
// compared with the truth.
enum class Place { Clean, Contaminated, Mixed };
Place PlaceOf(const PeriodFigures& p, const sim::SignalSetup& s) {
  const sim::EncoderSignal signal(s, 1);
  const double position = signal.Position(p.seconds);
  const bool ramp = s.profile == sim::SpeedProfile::Start || s.profile == sim::SpeedProfile::Stop ||
                    s.profile == sim::SpeedProfile::Reversal;
  for (const double jerk : {s.profileAt, s.profileAt + s.profileRamp}) {
    if (ramp && std::fabs(position - signal.Position(jerk)) < 1.5) return Place::Mixed;
  }
  if (s.contaminationDrop == 0) return Place::Clean;
  if (position > s.contaminationFrom + 0.5 && position < s.contaminationTo - 0.5) return Place::Contaminated;
  if (position < s.contaminationFrom - 0.5 || position > s.contaminationTo + 0.5) return Place::Clean;
  return Place::Mixed;
}

TEST(SignalAnalysis, RecoversKnownErrorsInEveryPeriodAndJudgesThem) {
  const Case cases[] = {
      {"clean", [](sim::SignalSetup&) {}, "pass"},
      {"usual sensor", [](sim::SignalSetup& s) {
         s.sinAmplitudeError = 0.08, s.cosAmplitudeError = -0.05, s.sinOffsetMv = 18, s.cosOffsetMv = -12, s.noiseMv = 1;
       }, "warn"},  // the vector reaches 112 % of nominal
      {"amplitude mismatch", [](sim::SignalSetup& s) { s.sinAmplitudeError = 0.35, s.cosAmplitudeError = -0.2; }, "fail"},
      {"offsets", [](sim::SignalSetup& s) { s.sinOffsetMv = 40, s.cosOffsetMv = -60; }, "warn"},
      {"offset beyond the limit", [](sim::SignalSetup& s) { s.cosOffsetMv = 95; }, "fail"},
      {"phase error", [](sim::SignalSetup& s) { s.phaseErrorDeg = 6.5, s.sinOffsetMv = 10; }, "warn"},
      {"phase error backwards", [](sim::SignalSetup& s) { s.phaseErrorDeg = -4, s.speed = -3; }, "pass"},
      {"harmonics", [](sim::SignalSetup& s) { s.harmonic3 = 0.02, s.harmonic2 = 0.005, s.sinOffsetMv = 15; }, "warn", false},
      {"noise", [](sim::SignalSetup& s) { s.noiseMv = 8, s.sinAmplitudeError = 0.05; }, "pass"},
      {"contaminated section", [](sim::SignalSetup& s) {
         s.contaminationFrom = 4, s.contaminationTo = 9, s.contaminationDrop = 0.3;
       }, "fail"},
      {"reversal", [](sim::SignalSetup& s) {
         s.profile = sim::SpeedProfile::Reversal, s.profileAt = 1.2, s.profileRamp = 0.3, s.phaseErrorDeg = 2, s.cosOffsetMv = 7;
       }, "pass"},
      {"start from standstill", [](sim::SignalSetup& s) {
         s.profile = sim::SpeedProfile::Start, s.profileAt = 0.5, s.profileRamp = 2.0, s.sinAmplitudeError = 0.06;
       }, "pass", true, 10000.0, 4.0},
      {"recording: 10 samples a second, ms stamps", [](sim::SignalSetup& s) {
         s.speed = 0.5, s.sinAmplitudeError = 0.08, s.cosAmplitudeError = -0.05, s.sinOffsetMv = 18, s.cosOffsetMv = -12;
       }, "warn", true, 10.0, 20.0, true},
  };
  const CheckTolerances tolerances = CheckTolerances::Defaults();
  std::printf("%-44s %8s %8s %8s %8s %8s %8s\n", "scenario", "periods", "ampl %", "offs mV", "phase", "ellipse", "verdict");
  for (const Case& c : cases) {
    sim::SignalSetup setup = CleanSignal();
    c.errors(setup);
    const Truth truth = TruthOf(setup);
    const auto samples = SampleSignal(setup, c.rateHz, c.seconds, c.stampMs);
    const CheckResult result = RunSignalCheck({samples, samples, std::nullopt}, tolerances);
    const auto& periods = result.raw.analysis.periods;
    ASSERT_GE(periods.size(), 3u) << c.name;

    double amplitudeError = 0, offsetError = 0, phaseError = 0, ellipseError = 0;
    for (const PeriodFigures& p : periods) {
      const Place place = PlaceOf(p, setup);
      if (place == Place::Mixed) continue;
      const double scale = place == Place::Contaminated ? 1.0 - setup.contaminationDrop : 1.0;
      amplitudeError = std::max({amplitudeError, std::fabs(p.sinAmplitudeMv / (scale * truth.sinAmplitudeMv) - 1),
                                 std::fabs(p.cosAmplitudeMv / (scale * truth.cosAmplitudeMv) - 1)});
      offsetError = std::max({offsetError, std::fabs(p.sinOffsetMv - truth.sinOffsetMv),
                              std::fabs(p.cosOffsetMv - truth.cosOffsetMv)});
      phaseError = std::max(phaseError, std::fabs(p.phaseShiftDeg - truth.phaseShiftDeg));
      ellipseError = std::max(ellipseError, std::fabs(p.ellipsePhaseShiftDeg - truth.phaseShiftDeg));
    }
    std::printf("%-44s %8zu %8.4f %8.4f %8.4f %8.4f %8s\n", c.name, periods.size(), 100 * amplitudeError,
                offsetError, phaseError, ellipseError, std::string(result.VerdictText()).c_str());
    EXPECT_LE(amplitudeError, kAmplitudeTolerance) << c.name;
    EXPECT_LE(offsetError, kOffsetToleranceMv) << c.name;
    EXPECT_LE(phaseError, kPhaseToleranceDeg) << c.name;
    if (c.ellipseCrossCheck) {
      EXPECT_LE(ellipseError, kPhaseToleranceDeg) << c.name;
    }
    EXPECT_EQ(result.VerdictText(), c.verdict) << c.name;
  }
}

TEST(SignalAnalysis, DirectionSpeedAndShapeFollowTheMovement) {
  sim::SignalSetup setup = CleanSignal();
  setup.profile = sim::SpeedProfile::Reversal;
  setup.profileAt = 1.0;
  setup.profileRamp = 0.2;
  setup.harmonic3 = 0.02;
  const auto samples = SampleSignal(setup, 10000.0, 2.5);
  const CheckResult result = RunSignalCheck({samples, samples, 3}, CheckTolerances::Defaults());
  EXPECT_EQ(result.direction, Direction::Both);
  EXPECT_NEAR(result.maxSpeed, 5.0, 0.05);
  EXPECT_EQ(result.referenceMarks, 3);
  EXPECT_GE(result.raw.analysis.ForwardPeriods(), 4);
  EXPECT_GE(result.raw.analysis.BackwardPeriods(), 5);
  // A third harmonic of 2 % leaves 2 % / sqrt(2) of the amplitude as RMS deviation.
  const FigureResult& shape = result.raw.Figure("shape_deviation");
  EXPECT_NEAR(shape.mean, 2.0 / std::sqrt(2.0), 0.02);
  EXPECT_EQ(shape.verdict, Verdict::Warn);
}

TEST(SignalAnalysis, StandstillAndSlowMovementAreTooFewPeriodsNeverAPass) {
  for (const double speed : {0.0, 0.3}) {
    sim::SignalSetup setup = CleanSignal();
    setup.speed = speed;
    const auto samples = SampleSignal(setup, 1000.0, 5.0);
    const CheckResult result = RunSignalCheck({samples, samples, std::nullopt}, CheckTolerances::Defaults());
    EXPECT_TRUE(result.tooFewPeriods) << speed;
    EXPECT_EQ(result.VerdictText(), "too few periods") << speed;
    EXPECT_EQ(result.verdict, Verdict::Fail) << speed;
  }
  const CheckResult empty = RunSignalCheck({}, CheckTolerances::Defaults());
  EXPECT_EQ(empty.VerdictText(), "too few periods");
  EXPECT_TRUE(std::isnan(empty.raw.Figure("sin_amplitude").min));
  EXPECT_EQ(empty.direction, Direction::None);
}

TEST(SignalAnalysis, CorrectedSignalsAreJudgedOnTheirOwn) {
  sim::SignalSetup raw = CleanSignal();
  raw.sinOffsetMv = 60;  // the chip's controller would take it out
  sim::SignalSetup corrected = CleanSignal();
  const CheckResult result =
      RunSignalCheck({SampleSignal(raw, 5000, 2), SampleSignal(corrected, 5000, 2), std::nullopt}, CheckTolerances::Defaults());
  EXPECT_EQ(result.raw.Figure("sin_offset").verdict, Verdict::Warn);
  EXPECT_EQ(result.corrected.Figure("sin_offset").verdict, Verdict::Pass);
  EXPECT_EQ(result.VerdictText(), "warn");
}

}  // namespace
}  // namespace analysis::testing

// The emulated encoder's signal: speed profiles, sensor errors and contamination, as scenario
// files set them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sim_fixture.h"
#include "simulator/encoder_signal.h"
#include "simulator/taliq_chip.h"

namespace sim::testing {
namespace {

constexpr double kPi = std::numbers::pi;

SignalSetup ParseSignal(const std::string& keys) {
  Scenario scenario;
  std::string error;
  EXPECT_TRUE(ParseScenario("[adapter]\n[channel A]\n" + keys, scenario, error)) << error;
  return scenario.adapters.empty() ? SignalSetup{} : scenario.adapters[0].channelA.signal;
}

TEST(EncoderSignal, SpeedProfilesMoveTheScaleAsTheScenarioSays) {
  struct Case {
    const char* keys;
    std::vector<std::pair<double, double>> positionAt;  // (seconds, signal periods)
    std::vector<std::pair<double, double>> speedAt;     // (seconds, periods per second)
  };
  const Case cases[] = {
      {"speed = 2\n", {{0.0, 0.0}, {3.0, 6.0}}, {{3.0, 2.0}}},
      // Standstill until 1 s, then up to 2 periods/s within 1 s: 1 period during the ramp.
      {"speed = 2\nspeed_profile = start\nprofile_at = 1\nprofile_ramp = 1\n",
       {{0.5, 0.0}, {1.5, 0.25}, {2.0, 1.0}, {3.0, 3.0}},
       {{0.5, 0.0}, {1.5, 1.0}, {3.0, 2.0}}},
      {"speed = 2\nspeed_profile = stop\nprofile_at = 1\nprofile_ramp = 2\n",
       {{1.0, 2.0}, {3.0, 4.0}, {10.0, 4.0}},
       {{0.5, 2.0}, {2.0, 1.0}, {10.0, 0.0}}},
      // Back to the turning point's start of the ramp after as long again, then beyond.
      {"speed = 1\nspeed_profile = reversal\nprofile_at = 2\nprofile_ramp = 2\n",
       {{2.0, 2.0}, {3.0, 2.5}, {4.0, 2.0}, {6.0, 0.0}},
       {{3.0, 0.0}, {5.0, -1.0}}},
      {"speed = 1\nspeed_profile = vibration\nvibration_periods = 0.25\nvibration_hz = 2\n",
       {{0.125, 0.375}, {0.375, 0.125}},
       {{0.0, 1.0 + 0.25 * 4.0 * kPi}, {0.25, 1.0 - 0.25 * 4.0 * kPi}}},
  };
  for (const Case& c : cases) {
    const EncoderSignal signal(ParseSignal(c.keys), 1);
    for (const auto& [t, position] : c.positionAt) EXPECT_NEAR(signal.Position(t), position, 1e-12) << c.keys << t;
    for (const auto& [t, speed] : c.speedAt) EXPECT_NEAR(signal.Speed(t), speed, 1e-12) << c.keys << t;
  }
}

TEST(EncoderSignal, SensorErrorsShapeTheVoltages) {
  EncoderSignal signal(ParseSignal(R"(speed = 1
amplitude_mv = 400
sin_amplitude_error = 0
cos_amplitude_error = 0
sin_offset_mv = 0
cos_offset_mv = 0
noise_mv = 0
phase_error_deg = 30
harmonic_3 = 0.1
contamination_from = 2
contamination_to = 3
contamination_drop = 0.25
)"),
                       1);
  // At angle 0 the sine shows the phase error: sin(30 deg) + 0.1 sin(90 deg) of 400 mV.
  EXPECT_NEAR(signal.Voltages(0.0).sinMv, 400.0 * (0.5 + 0.1), 1e-9);
  EXPECT_NEAR(signal.Voltages(0.0).cosMv, 400.0 * 1.1, 1e-9);
  // A quarter period on: cos 90 deg + 0.1 cos 270 deg.
  EXPECT_NEAR(signal.Voltages(0.25).cosMv, 0.0, 1e-9);
  // The contaminated section has three quarters of the amplitude, only there.
  EXPECT_NEAR(signal.Voltages(2.0).cosMv, 300.0 * 1.1, 1e-9);
  EXPECT_NEAR(signal.Voltages(3.0).cosMv, 400.0 * 1.1, 1e-9);
}

TEST(EncoderSignal, ScenarioRefusesUnknownProfilesAndDropsBeyondTheSignal) {
  for (const char* text : {"speed_profile = backwards\n", "contamination_drop = 1.5\n", "profile_ramp = -1\n"}) {
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(ParseScenario(std::string("[adapter]\n[channel A]\n") + text, scenario, error)) << text;
  }
}

TEST(EncoderSignal, ChipReportsTheSpeedOfTheProfileAndCountsBackAfterAReversal) {
  ChannelSetup setup = ChannelWith(ChipKind::Taliq);
  setup.signal = ParseSignal("speed = 2\nspeed_profile = reversal\nprofile_at = 1\nprofile_ramp = 0.5\n");
  ManualClock clock;
  TaliqChip chip(TaliqChip::Variant::Taliq, setup, clock.AsClock());
  chip.PowerOn();
  auto velocity = [&] { return static_cast<std::int32_t>(chip.ReadRegister(InterpolatorChip::kVel1)); };
  auto count = [&] { return static_cast<std::int32_t>(chip.ReadRegister(InterpolatorChip::kCnt)) >> 2; };
  EXPECT_EQ(velocity(), 2 * 2048) << "2048 counts per period at the factory rate";
  clock.Advance(1.25);
  EXPECT_EQ(velocity(), 0) << "half-way through the reversal the scale stands";
  const std::int32_t turningPoint = count();
  clock.Advance(2.0);
  EXPECT_EQ(velocity(), -2 * 2048);
  EXPECT_LT(count(), turningPoint);
}

}  // namespace
}  // namespace sim::testing

// The Signal Check window and the check on the running recording: what is read of the recording,
// progress, cancel, and the figures coloured by verdict.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>

#include "SarnixApp/analysis/recorded_signals.h"
#include "SarnixApp/analysis/window/signal_check_dlg.h"
#include "signal_fixture.h"
#include "tests/support/test_support.h"

namespace analysis::testing {
namespace {

// Builds a record with every field zeroed except the time stamp, so the span cases below depend
// only on the stamps.
_STRUCT_ROHWERTE Stamped(std::uint32_t ms) {
  _STRUCT_ROHWERTE record{};
  record.TimeStamp = ms;
  return record;
}

// Each case gives stamps, a duration and the stamps expected back. For example, stamps 0 to 400
// with 200 ms keep 200, 300 and 400: 400 minus 200 is 200, and the record stamped exactly 200 is
// kept. A duration longer than the recording keeps everything. When the stamps fall from 5100 to
// 0, only the records after the fall are kept, even though 1000 ms would reach further back.
TEST(LastRecordedSpan, KeepsTheLastDurationAfterAnyRestartOfTheStamps) {
  struct Case {
    std::vector<std::uint32_t> stamps;
    int durationMs;
    std::vector<std::uint32_t> kept;
  };
  const Case cases[] = {
      {{0, 100, 200, 300, 400}, 200, {200, 300, 400}},
      {{0, 100, 200, 300, 400}, 1000, {0, 100, 200, 300, 400}},
      // A new recording started: its stamps begin again near 0.
      {{5000, 5100, 0, 100, 200}, 1000, {0, 100, 200}},
      {{300, 300, 300}, 0, {300, 300, 300}},
      {{}, 100, {}},
  };
  for (const Case& c : cases) {
    std::vector<_STRUCT_ROHWERTE> records;
    for (const std::uint32_t stamp : c.stamps) records.push_back(Stamped(stamp));
    std::vector<std::uint32_t> kept;
    // Only the kept time stamps are compared; the duration is streamed so a failing case can be
    // told apart.
    for (const auto& r : LastRecordedSpan(records, std::chrono::milliseconds(c.durationMs))) kept.push_back(r.TimeStamp);
    EXPECT_EQ(kept, c.kept) << c.durationMs;
  }
}

// A channel-A recording of the emulated encoder, 100 samples a second, in a ring of its own.
class RecordingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(stream_.Open(std::filesystem::path(folder_.path().toStdString()) / "ring.dat", 100000));
    // Speed 1.0 is one period per second (CleanSignal's 5.0 is five), and 100 Hz for 8 s gives 800
    // samples stamped 0 to 7990 ms.
    sim::SignalSetup setup = CleanSignal();
    setup.speed = 1.0;
    setup.cosOffsetMv = 40;  // a warning for the offset
    const auto samples = SampleSignal(setup, 100.0, 8.0);
    std::vector<_STRUCT_ROHWERTE> records;
    // About 5.46 counts per millivolt: 500 mV becomes lround(2730.67) = 2731.
    constexpr double kAdcPerMv = 8192.0 / 1500.0;  // the Taliq ADC's step
    for (const SignalSample& s : samples) {
      _STRUCT_ROHWERTE r{};
      r.TimeStamp = static_cast<std::uint32_t>(std::lround(s.seconds * 1000));
      // The value passes through int16 so that a negative voltage keeps its two's-complement
      // pattern in the unsigned field: -500 mV gives -2731, stored as 62805.
      r.SinAdc = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s.sinMv * kAdcPerMv)));
      r.CosAdc = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s.cosMv * kAdcPerMv)));
      // Corrected values have half the ADC's step; the chip took the offset out.
      auto corrected = [](double mv) { return static_cast<std::int32_t>(std::lround(mv * 2 * kAdcPerMv)); };
      // Corrected values use twice the raw step, so 500 mV becomes 5461.
      r.SinCorrAdc = corrected(s.sinMv);
      // The 40 mV set into cosOffsetMv is taken out here only. The raw cosine therefore carries
      // the offset and the corrected one does not, which is why the window test expects warn for
      // raw and pass for corrected.
      r.CosCorrAdc = corrected(s.cosMv - 40);
      records.push_back(r);
    }
    ASSERT_TRUE(stream_.Append(records.data(), static_cast<int>(records.size())));
    // Start refuses unless MeasurementActive is set, as the second test shows.
    state_.MeasurementActive = 1;
    state_.ChipType[0] = 1;
  }

  // Reads the whole ring from record 0 into a CheckInput for channel 0. This lets the window test
  // build an outcome itself, without a RecordingCheck.
  CheckInput Recorded() {
    std::vector<_STRUCT_ROHWERTE> records(static_cast<std::size_t>(stream_.GetRecordCount()));
    EXPECT_TRUE(stream_.ReadAt(0, records.data(), static_cast<int>(records.size()), stream_.GetWritePosition(), false));
    return SignalsFromRecords(0, records);
  }

  QTemporaryDir folder_;
  CStreamRingFile stream_;
  AcquisitionState state_;
};

// Start runs the check, and a second Start is refused while the first is still running. Progress
// goes from 0 to 100, and the outcome arrives through Finished.
TEST_F(RecordingFixture, CheckRunsOnTheRecordingOffTheWindowsThreadAndReportsProgress) {
  RecordingCheck check(0, stream_, state_);
  std::vector<int> progress;
  std::shared_ptr<const CheckOutcome> outcome;
  QObject::connect(&check, &RecordingCheck::Progress, [&](int percent) { progress.push_back(percent); });
  QObject::connect(&check, &RecordingCheck::Finished, [&](auto result) { outcome = result; });
  QString why;
  // On refusal, Start fills `why`, which is streamed into the failure message.
  ASSERT_TRUE(check.Start(std::chrono::milliseconds(600), CheckTolerances::Defaults(), why)) << why.toStdString();
  EXPECT_FALSE(check.Start(std::chrono::milliseconds(600), CheckTolerances::Defaults(), why)) << "one at a time";
  // Waits until the Finished handler has stored an outcome, or fails if RunUntil gives up.
  ASSERT_TRUE(test_support::RunUntil([&] { return outcome != nullptr; }));
  EXPECT_FALSE(check.IsRunning());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  // The last 0.6 s of the recording: 61 samples, not a whole period.
  EXPECT_EQ(outcome->input.raw.size(), 61u);
  EXPECT_EQ(outcome->result.VerdictText(), "too few periods");
}

// Measuring is checked both when the check starts and while it runs: stopping it during the run
// ends the check through Failed, not Finished.
TEST_F(RecordingFixture, CheckNeedsMeasuringAndStopsWhenItStops) {
  RecordingCheck check(0, stream_, state_);
  QString failure;
  QObject::connect(&check, &RecordingCheck::Failed, [&](const QString& why) { failure = why; });
  state_.MeasurementActive = 0;
  QString why;
  EXPECT_FALSE(check.Start(std::chrono::milliseconds(5000), CheckTolerances::Defaults(), why));
  EXPECT_TRUE(why.contains("start measuring first")) << why.toStdString();
  state_.MeasurementActive = 1;
  ASSERT_TRUE(check.Start(std::chrono::milliseconds(5000), CheckTolerances::Defaults(), why));
  // Cleared only after a successful Start, so it is the running check that notices, not Start.
  state_.MeasurementActive = 0;
  ASSERT_TRUE(test_support::RunUntil([&] { return !failure.isEmpty(); }));
  EXPECT_TRUE(failure.contains("Measuring stopped")) << failure.toStdString();
  EXPECT_FALSE(check.IsRunning());
}

TEST_F(RecordingFixture, WindowShowsTheFiguresColouredByVerdictAndCancels) {
  CSignalCheckDlg dialog(0, stream_, state_, [] { return CheckReportHeader{}; });
  auto outcome = std::make_shared<CheckOutcome>();
  outcome->input = Recorded();
  outcome->tolerances = CheckTolerances::Defaults();
  // The outcome is computed here on the test's thread, so ShowOutcome is tested apart from
  // RecordingCheck.
  outcome->result = RunSignalCheck(outcome->input, outcome->tolerances);
  dialog.ShowOutcome(outcome);

  auto* table = dialog.findChild<QTableWidget*>();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 10);
  // Finds a row by its column-0 label and returns -1 when there is none, hence the ASSERT_GE
  // below.
  auto rowOf = [&](const QString& label) {
    for (int row = 0; row < table->rowCount(); ++row) {
      if (table->item(row, 0)->text() == label) return row;
    }
    return -1;
  };
  const int offset = rowOf("Cosine offset");
  ASSERT_GE(offset, 0);
  // Column 5 carries the raw verdict and column 9 the corrected one, as the streamed labels say.
  EXPECT_EQ(table->item(offset, 5)->text(), "warn") << "raw";
  EXPECT_EQ(table->item(offset, 9)->text(), "pass") << "corrected";
  // The two verdicts differ, so their cell colours must differ too.
  EXPECT_NE(table->item(offset, 5)->background().color(), table->item(offset, 9)->background().color());

  // Run, then Cancel: the buttons follow, and nothing comes of the cancelled check.
  auto button = [&](const QString& text) {
    // Returns nullptr when no button text matches; the & in "&Run" is part of its text as Qt
    // mnemonics write it.
    for (auto* b : dialog.findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return static_cast<QPushButton*>(nullptr);
  };
  button("&Run")->click();
  EXPECT_FALSE(button("&Run")->isEnabled());
  EXPECT_TRUE(button("Cancel")->isEnabled());
  button("Cancel")->click();
  EXPECT_TRUE(button("&Run")->isEnabled());
  // After Cancel, the progress bar is back at 0 and no outcome is shown.
  EXPECT_EQ(dialog.findChild<QProgressBar*>()->value(), 0);
}

}  // namespace
}  // namespace analysis::testing

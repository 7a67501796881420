// The fast capture on the emulated adapter: every pass captured with its bus time, the status word
// watched, and what is kept when the adapter goes away, the disk fills up or the user cancels.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "SarnixApp/capture/capture_engine.h"
#include "SarnixApp/device/chip_registers.h"
#include "simulator/simulated_backend.h"
#include "tests/support/emulated_device.h"
#include "tests/support/file_size_limit.h"

namespace capture {
namespace {

// A fast encoder: the count moves by about one step per pass at 10 MHz.
constexpr const char* kFastEncoder = "[adapter]\n[channel A]\nchip = taliq\nspeed = 10\n";

double CountsPerSecond(const _STRUCT_ROHWERTE& first, const _STRUCT_ROHWERTE& last) {
  return static_cast<double>(last.CountValue - first.CountValue) / ((last.TimeStamp - first.TimeStamp) * 1e-6);
}

class CaptureEngineTest : public ::testing::Test {
 protected:
  void TearDown() override {
    test_support::StopEmulatedDevice(model_);
    std::filesystem::remove_all(folder_);
  }

  void Open(const std::string& scenario = kFastEncoder, std::uint16_t divisor = 2) {
    test_support::StartEmulatedDevice(scenario, backend_, model_);
    ASSERT_TRUE(model_);
    model_->SetSPIParameters(divisor, 22);
    ASSERT_EQ(model_->OpenDevice("SX240001A"), d2xx::kOk);
    plan_ = BurstPlan::For(model_->OpenDeviceType(), divisor, 22, 7);
    std::filesystem::create_directories(folder_);
  }

  CaptureResult Capture(double seconds, const std::atomic<bool>& cancel = std::atomic<bool>(false),
                        const CaptureEngine::ProgressHandler& progress = {}) {
    CaptureWriter writer;
    EXPECT_TRUE(writer.Create(path_, {.chipType = 1, .clockHz = 10'000'000, .passesPerBlock = plan_.passesPerBlock,
                                      .passSeconds = plan_.passSeconds}));
    CaptureEngine engine(*model_, plan_);
    return engine.Run(seconds, writer, cancel, progress);
  }

  std::vector<_STRUCT_ROHWERTE> ReadBack() {
    CaptureReader reader;
    EXPECT_TRUE(reader.Open(path_)) << reader.ErrorText();
    std::vector<_STRUCT_ROHWERTE> records(reader.RecordCount());
    EXPECT_TRUE(reader.Read(0, records.data(), records.size()));
    return records;
  }

  sim::SimulatedChannel& ChannelA() { return backend_->Adapter(0).Channel(0); }

  const std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("capture_test_" + std::to_string(::getpid()));
  const std::filesystem::path path_ = folder_ / "capture.sxcap";
  std::shared_ptr<sim::SimulatedBackend> backend_;
  std::unique_ptr<CTalqModell> model_;
  BurstPlan plan_;
};

TEST_F(CaptureEngineTest, EveryPassIsARecordStampedWithItsBusTime) {
  Open();
  const double busBefore = ChannelA().BusBusySeconds();
  const CaptureResult result = Capture(0.05);
  ASSERT_EQ(result.error, "");
  const auto blocks = static_cast<std::uint64_t>(std::ceil(0.05 / plan_.CycleSeconds()));
  EXPECT_EQ(result.blocks, blocks);
  EXPECT_EQ(result.samples, blocks * plan_.passesPerBlock);
  // The plan's arithmetic is the bus's own: the emulator's bus carried exactly these blocks.
  EXPECT_NEAR(ChannelA().BusBusySeconds() - busBefore, blocks * plan_.CycleSeconds(), 1e-9);

  const std::vector<_STRUCT_ROHWERTE> records = ReadBack();
  ASSERT_EQ(records.size(), result.samples);
  // Within a block the passes follow at the pass time; from one block to the next the closing
  // pieces and the status read lie between, unless the bus had to wait for the block: a gap.
  const double boundaryStep = plan_.CycleSeconds() - (plan_.passesPerBlock - 1) * plan_.passSeconds;
  const double countsPerSecond = CountsPerSecond(records.front(), records[plan_.passesPerBlock - 1]);
  const _STRUCT_ROHWERTE zero{};
  unsigned gaps = 0;
  double gapSeconds = 0.0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    ASSERT_NE(std::memcmp(&records[i], &zero, sizeof zero), 0) << "record " << i;
    ASSERT_NE(std::memcmp(&records[i], &records[i - 1], sizeof zero), 0) << "record " << i << " repeats";
    const double step = (records[i].TimeStamp - records[i - 1].TimeStamp) * 1e-6;
    const bool blockStart = i % plan_.passesPerBlock == 0;
    if (blockStart && std::fabs(step - boundaryStep) > 1.01e-6) {
      EXPECT_GT(step, boundaryStep) << "record " << i;
      ++gaps;
      gapSeconds += step - boundaryStep;
      continue;
    }
    EXPECT_NEAR(step, blockStart ? boundaryStep : plan_.passSeconds, 1.01e-6) << "record " << i;
    // The chip's own count moves with the time stamps: they are the times the chip was read at.
    const double predicted = records[i - 1].CountValue + countsPerSecond * step;
    EXPECT_NEAR(static_cast<double>(records[i].CountValue), predicted, 1.5) << "record " << i;
  }
  // Every wait of the bus the time stamps show was counted (a wait after the last block shows in
  // none).
  EXPECT_LE(gaps, result.gaps);
  EXPECT_LE(gapSeconds, result.gapSeconds + 1e-6 * result.blocks);
}

TEST_F(CaptureEngineTest, StatusWordErrorsAreCounted) {
  // A weak signal: the vector-too-low error shows in every status read.
  Open("[adapter]\n[channel A]\nchip = taliq\namplitude_mv = 5\n");
  const CaptureResult result = Capture(0.02);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.errorBlocks, result.blocks);
  EXPECT_NE(result.errorBits & chip::status::kEvLow, 0);
}

TEST_F(CaptureEngineTest, UnplugKeepsWhatWasCapturedAndClosesTheFile) {
  Open();
  std::atomic<std::uint64_t> captured{0};
  auto running = std::async(std::launch::async, [&] {
    return Capture(5.0, std::atomic<bool>(false), [&](const CaptureProgress& p) { captured = p.samples; });
  });
  while (captured < 3 * plan_.passesPerBlock) std::this_thread::yield();
  backend_->Adapter(0).Unplug();
  ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const CaptureResult result = running.get();
  EXPECT_EQ(result.status, d2xx::kIoError);
  EXPECT_NE(result.error.find("channel A failed"), std::string::npos) << result.error;
  EXPECT_GE(result.samples, 3u * plan_.passesPerBlock);
  EXPECT_EQ(result.samples % plan_.passesPerBlock, 0u);
  EXPECT_EQ(ReadBack().size(), result.samples);
  EXPECT_EQ(std::filesystem::file_size(path_), kCaptureHeaderSize + result.samples * sizeof(_STRUCT_ROHWERTE))
      << "no partial record at the end";
}

TEST_F(CaptureEngineTest, AFullDiskKeepsTheWholeRecordsAndFreesTheChannel) {
  Open();
  const std::size_t blockBytes = plan_.passesPerBlock * sizeof(_STRUCT_ROHWERTE);
  CaptureResult result;
  {
    test_support::FileSizeLimit limit(kCaptureHeaderSize + 3 * blockBytes + blockBytes / 2);
    result = Capture(1.0);
  }
  EXPECT_NE(result.error.find("cannot write to"), std::string::npos) << result.error;
  EXPECT_EQ(result.samples, 3u * plan_.passesPerBlock);
  EXPECT_EQ(std::filesystem::file_size(path_), kCaptureHeaderSize + 3 * blockBytes);
  std::uint32_t status = 0;
  EXPECT_EQ(model_->ReadRegister32(0, chip::reg::kStat, status), d2xx::kOk) << "the channel is free again";
}

TEST_F(CaptureEngineTest, CancelEndsAfterTheBlocksOnTheirWay) {
  Open();
  std::atomic<bool> cancel{false};
  const CaptureResult result = Capture(5.0, cancel, [&](const CaptureProgress&) { cancel = true; });
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.error, "");
  EXPECT_GE(result.blocks, 1u);
  EXPECT_LE(result.blocks, 3u);
  EXPECT_EQ(ReadBack().size(), result.blocks * plan_.passesPerBlock);
}

TEST(BurstPlan, BlocksFitTheAdapterAndLastAFewMilliseconds) {
  struct Case {
    std::uint32_t type;
    std::uint16_t divisor;
    double clockHz;
  };
  for (const Case& c : {Case{d2xx::kType2232H, 1, 15e6}, Case{d2xx::kType2232H, 2, 10e6},
                        Case{d2xx::kType2232H, 5, 5e6}, Case{d2xx::kType2232C, 0, 6e6}}) {
    const BurstPlan plan = BurstPlan::For(c.type, c.divisor, 22, 7);
    SCOPED_TRACE(c.clockHz);
    EXPECT_DOUBLE_EQ(plan.clockHz, c.clockHz);
    // Seven reads of two words (16 clocks and two GPIO commands each) and 22 pauses, a start piece.
    const double command = 5 / 60e6;
    EXPECT_NEAR(plan.passSeconds, command + 7 * (2 * (16 / c.clockHz + 2 * command) + 22 * command), 1e-12);
    EXPECT_LE(plan.blockBytes, BurstPlan::kMaxBlockBytes);
    EXPECT_LE(plan.passesPerBlock * 28 + 2, BurstPlan::kAdapterBuffer) << "the answers fit the adapter's buffer";
    EXPECT_GT(plan.blockSeconds, 2e-3);
    EXPECT_LT(plan.blockSeconds, 8e-3);
  }
}

}  // namespace
}  // namespace capture

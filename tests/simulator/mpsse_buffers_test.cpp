// The MPSSE engine's buffers, its USB packets and its bus time, and the chip sampling its encoder
// at the bus time of each fetch.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <numbers>
#include <thread>
#include <utility>

#include "sim_fixture.h"

namespace sim::testing {
namespace {

class MpsseBuffersTest : public SimulatorTest {
 protected:
  SimulatedChannel& ChannelA() { return backend_->Adapter(0).Channel(0); }
};

// Loop-back shifts of `size` bytes each, the data bytes counting up from `first`.
Bytes LoopBackShifts(int count, int size, std::uint8_t first = 0) {
  Bytes block;
  std::uint8_t next = first;
  for (int i = 0; i < count; ++i) {
    block.insert(block.end(), {0x31, static_cast<std::uint8_t>((size - 1) & 0xFF), static_cast<std::uint8_t>((size - 1) >> 8)});
    for (int k = 0; k < size; ++k) block.push_back(next++);
  }
  return block;
}

TEST_F(MpsseBuffersTest, AReaderThatFallsBehindStallsTheBusAndLosesNothing) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, {0x8A, 0x86, 0x00, 0x00, 0x84});  // 30 MHz, loop-back
  constexpr int kShifts = 40, kSize = 500;
  const double secondsPerShift = kSize * 8 / 30e6;
  const Bytes block = LoopBackShifts(kShifts, kSize);
  // The host reads nothing while the engine fills the driver's queue and its own buffer: the write
  // streams in as far as the engine gets and then waits, so another thread must do the reading.
  std::uint32_t written = 0;
  auto writer = std::async(std::launch::async, [&] {
    return d2xx::Write(a, block.data(), static_cast<std::uint32_t>(block.size()), &written);
  });
  ASSERT_TRUE(Eventually([&] {
    std::uint32_t queued = 0;
    // The driver's queue of 4 KiB has no room for another packet. (Usually eight whole ones; a
    // writer thread held up past the latency timer lets a short packet go first.)
    return d2xx::GetQueueStatus(a, &queued) == d2xx::kOk && queued + 510 > 4096;
  }));
  // The writer's thread may still be handing over the last of what the engine can take.
  double stalledAt = -1.0;
  ASSERT_TRUE(Eventually([&] {
    const double before = std::exchange(stalledAt, ChannelA().BusBusySeconds());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return before == stalledAt;
  }));
  EXPECT_LE(stalledAt, (8192.0 / kSize + 2) * secondsPerShift) << "the engine stops once both buffers are full";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // far longer than the rest of the block takes
  EXPECT_EQ(ChannelA().BusBusySeconds(), stalledAt) << "no clocking while nobody reads";

  const Bytes answer = Receive(a, kShifts * kSize);
  ASSERT_EQ(writer.get(), d2xx::kOk);
  EXPECT_EQ(written, block.size());
  ASSERT_EQ(answer.size(), static_cast<std::size_t>(kShifts * kSize));
  for (std::size_t i = 0; i < answer.size(); ++i) {
    ASSERT_EQ(answer[i], static_cast<std::uint8_t>(i)) << "byte " << i;
  }
  EXPECT_NEAR(ChannelA().BusBusySeconds(), kShifts * secondsPerShift, 1e-9);
}

TEST_F(MpsseBuffersTest, AWriteLargerThanTheBufferReturnsOnceTheEngineHasTakenIt) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  ASSERT_EQ(d2xx::SetUsbParameters(a, 65536, 65536), d2xx::kOk);  // room for every answer
  Send(a, {0x8A, 0x86, 0x09, 0x00, 0x84});  // 3 MHz, loop-back
  // 16 KiB of shifts take 44 ms of bus time; all but the 4 KiB buffer must have gone in first.
  const Bytes block = LoopBackShifts(32, 509);
  const auto start = std::chrono::steady_clock::now();
  Send(a, block);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double total = 32 * 509 * 8 / 3e6;
  EXPECT_GE(seconds, total * (block.size() - 4096.0) / block.size() * 0.95);
  EXPECT_EQ(Receive(a, 32 * 509).size(), 32u * 509);
}

TEST_F(MpsseBuffersTest, BusTimeFollowsTheClockDivisor) {
  struct Case {
    Bytes clockSetup;
    double clockHz;
  };
  const Case cases[] = {
      {{0x8A, 0x86, 0x00, 0x00}, 30e6},
      {{0x8A, 0x86, 0x02, 0x00}, 10e6},
      {{0x8A, 0x86, 0x05, 0x00}, 5e6},
      {{0x8B, 0x86, 0x01, 0x00}, 3e6},
  };
  for (const Case& c : cases) {
    Start();
    const d2xx::Handle a = OpenMpsse(0);
    Send(a, c.clockSetup);
    const double before = ChannelA().BusBusySeconds();
    // 100 framed words: two GPIO commands of five 60 MHz cycles each and 16 clocks.
    Bytes block;
    for (int i = 0; i < 100; ++i) {
      const Bytes word = FramedWord(0x00, 0x00);
      block.insert(block.end(), word.begin(), word.end());
    }
    Send(a, block);
    EXPECT_EQ(Receive(a, 200).size(), 200u);
    EXPECT_NEAR(ChannelA().BusBusySeconds() - before, 100 * (16 / c.clockHz + 2 * 5 / 60e6), 1e-12) << c.clockHz;
    d2xx::Close(a);
  }
}

TEST_F(MpsseBuffersTest, AnswersComeInWholePacketsAndTheRestWhenTheLatencyTimerRunsOut) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  ASSERT_EQ(d2xx::SetLatencyTimer(a, 200), d2xx::kOk);
  Send(a, {0x8A, 0x86, 0x00, 0x00, 0x84});
  Send(a, LoopBackShifts(1, 1200));
  std::uint32_t queued = 0;
  ASSERT_EQ(d2xx::WaitForQueue(a, 1, 100'000, &queued), d2xx::kOk);
  EXPECT_EQ(queued % 510, 0u) << "only full packets before the timer";
  ASSERT_EQ(d2xx::WaitForQueue(a, 1020, 100'000, &queued), d2xx::kOk);
  EXPECT_EQ(queued, 1020u);
  EXPECT_EQ(Receive(a, 1200).size(), 1200u) << "the last 180 bytes leave with the timer";
}

TEST_F(MpsseBuffersTest, AFastEncoderAdvancesBetweenTheFetchesOfOneBlock) {
  // The chip's clock stands still here: only the bus time moves the encoder.
  Start("[adapter]\n[channel A]\nchip = taliq\nspeed = 2000\nnoise_mv = 0\n"
        "sin_offset_mv = 0\ncos_offset_mv = 0\nsin_amplitude_error = 0\ncos_amplitude_error = 0\n");
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, {0x8A, 0x97, 0x8D, 0x86, 0x02, 0x00, 0x80, 0x0E, 0xFB});  // 10 MHz
  constexpr int kPasses = 40;
  Bytes block = {0x82, 0x00, 0xFF};
  auto append = [&](const Bytes& bytes) { block.insert(block.end(), bytes.begin(), bytes.end()); };
  for (int pass = 0; pass < kPasses; ++pass) {
    append(FramedWord(0xC0, 0x24));
    for (int pause = 0; pause < kDefaultWaitAfterRd0; ++pause) append({0x80, 0x0E, 0xFB});
    append(FramedWord(0xE0, 0x00));
  }
  append(FramedWord(0x00, 0x00));
  append({0x82, 0x08, 0xFF});
  Send(a, block);
  const Bytes answer = Receive(a, 4 * kPasses + 2);
  ASSERT_EQ(answer.size(), 4u * kPasses + 2);

  // From one RD0 word to the next: two framed words and the pauses at 10 MHz.
  const double passSeconds = 2 * (16 / 10e6 + 2 * 5 / 60e6) + kDefaultWaitAfterRd0 * 5 / 60e6;
  const double expected = 2000 * passSeconds;  // signal periods per pass
  double previous = 0.0;
  for (int pass = 0; pass < kPasses; ++pass) {
    const std::uint8_t* bytes = answer.data() + 4 * pass;
    const auto cos = static_cast<std::int16_t>(bytes[2] << 8 | bytes[3]);
    const auto sin = static_cast<std::int16_t>(bytes[4] << 8 | bytes[5]);
    const double phase = std::atan2(sin, cos) / (2 * std::numbers::pi);
    if (pass > 0) {
      const double step = phase - previous - std::floor(phase - previous);
      EXPECT_NEAR(step, expected, expected * 0.05) << "pass " << pass;
    }
    previous = phase;
  }
}

}  // namespace
}  // namespace sim::testing

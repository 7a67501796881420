// Pipelined list bursts: a block queued while the last one's answers are read, collected in order,
// and what happens to other threads' transfers and to the queue when a collection fails.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <cstdint>
#include <future>

#include "tests/vosklib/support/bridge_test_support.h"
#include "vosklib/vosk.h"

namespace {

using bridge_test::BridgePtr;
using bridge_test::SimulatedBus;

// With this HWA value, the HWA bit stays clear in the command words (C0 08 rather than D0 08 for
// HWA 0).
constexpr std::uint8_t kNoHwa = 255;
// This is the number of pauses after each RD0 word. The transfer tests show that 21 already cover
// the default chip at this clock.
constexpr std::uint8_t kWait = 22;
constexpr std::uint8_t kScratch = 0x1C;  // any value reads back unchanged
constexpr std::uint32_t kScratchValue = 0x5EED1234;
// Register 0x08 carries the chip identification, and the scratch register carries kScratchValue;
// each pass reads both, in this order.
constexpr std::array<std::uint8_t, 2> kList = {0x08, kScratch};
// The same status answers a collect with nothing queued and a collect whose size differs from the
// oldest queued block.
constexpr d2xx::Status kNoBlockQueued = d2xx::kInvalidParameter;

// The bus is declared before the instance, so the instance is destroyed, and its channel closed,
// while the bus still exists.
class VoskPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(vosk->CreateFTDIDeviceList(&list), 0u);
    ASSERT_EQ(vosk->OpenBySN("SX240001A", &list, 2, 0x08), 0u);
    // Writing the scratch register here gives every pass a known second value to check.
    ASSERT_EQ(vosk->WriteRegister32(kScratch, kScratchValue, kNoHwa), 0u);
  }
  // Only the list is freed here; destroying the instance closes the channel.
  void TearDown() override { vosk->DeleteFTDIDevicesList(&list); }

  d2xx::Status Queue(unsigned passes) { return vosk->QueueListBurst(kList.data(), 2, passes, kNoHwa, kWait); }
  // Collects a block of `passes` and checks every pass read the chip's identification and the
  // scratch value.
  void ExpectCollected(unsigned passes) {
    // The values come back pass by pass, two per pass in list order.
    std::vector<std::uint32_t> values(2 * passes);
    ASSERT_EQ(vosk->CollectListBurst(values.data(), 2, passes), 0u);
    for (unsigned pass = 0; pass < passes; ++pass) {
      EXPECT_EQ((values[2 * pass] >> 20) & 0xF, 9u) << pass;
      EXPECT_EQ(values[2 * pass + 1], kScratchValue) << pass;
    }
  }

  SimulatedBus bus;
  BridgePtr<CVOSK> vosk{CVOSK_CreateInstance()};
  _VOSK_DEVLIST list;
};

TEST_F(VoskPipeline, QueuedBlocksAreCollectedInOrder) {
  bus.ClearTrace();
  // Two blocks are queued before either is collected, and collection returns them oldest first.
  ASSERT_EQ(Queue(50), 0u);
  ASSERT_EQ(Queue(60), 0u);
  ExpectCollected(50);
  ASSERT_EQ(Queue(70), 0u);
  ExpectCollected(60);
  ExpectCollected(70);
  // A block goes out as a single write, however many passes it has.
  EXPECT_EQ(bus.Writes('A').size(), 3u) << "one write per block";

  std::uint32_t value = 0;
  EXPECT_EQ(vosk->CollectListBurst(&value, 1, 1), kNoBlockQueued) << "nothing left";
  ASSERT_EQ(Queue(3), 0u);
  std::array<std::uint32_t, 4> wrong{};
  // A two-by-two collect is refused while three passes are queued. The block stays queued, since
  // ExpectCollected(3) still succeeds.
  EXPECT_EQ(vosk->CollectListBurst(wrong.data(), 2, 2), kNoBlockQueued) << "not the size queued";
  ExpectCollected(3);
}

TEST_F(VoskPipeline, ReadListBurstStillDoesBothInOne) {
  std::array<std::uint32_t, 8> values{};
  // This queues and collects in one call, with four passes giving eight values.
  ASSERT_EQ(vosk->ReadListBurst(kList.data(), values.data(), 2, 4, kNoHwa, kWait), 0u);
  for (int pass = 0; pass < 4; ++pass) EXPECT_EQ(values[2 * pass + 1], kScratchValue);
}

TEST_F(VoskPipeline, AnotherThreadsTransferWaitsUntilTheQueueIsCollected) {
  ASSERT_EQ(Queue(40), 0u);
  // The queued block holds the channel, so this read cannot start until the block is collected.
  auto other = std::async(std::launch::async, [&] {
    std::uint32_t value = 0;
    const d2xx::Status status = vosk->ReadRegister32(kScratch, value, kNoHwa, kWait);
    return std::pair(status, value);
  });
  // Still pending after 20 ms shows the thread is blocked, not just slow.
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  ExpectCollected(40);
  const auto [status, value] = other.get();
  EXPECT_EQ(status, 0u);
  // The value matches the scratch register, so this thread received its own answer, not one from
  // the queued block.
  EXPECT_EQ(value, kScratchValue) << "its own answer, not the queued block's";
}

TEST_F(VoskPipeline, AFailedCollectionDropsTheQueueAndFreesTheChannel) {
  ASSERT_EQ(Queue(10), 0u);
  ASSERT_EQ(Queue(10), 0u);
  // Only one read fails, so whatever the channel reads afterwards works again.
  bus.Channel('A').FailReads(d2xx::kIoError, 1);
  std::array<std::uint32_t, 20> values{};
  EXPECT_EQ(vosk->CollectListBurst(values.data(), 2, 10), d2xx::kIoError);
  // The failed collection also dropped the second queued block.
  EXPECT_EQ(vosk->CollectListBurst(values.data(), 2, 10), kNoBlockQueued);
  auto other = std::async(std::launch::async, [&] {
    std::uint32_t value = 0;
    return std::pair(vosk->ReadRegister32(kScratch, value, kNoHwa, kWait), value);
  });
  // A thread that got the channel returns well within two seconds; a still-held channel would make
  // it time out.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(2)), std::future_status::ready) << "the channel is free again";
  EXPECT_EQ(other.get(), std::pair(d2xx::Status{0}, kScratchValue));
}

}  // namespace

// Threads sharing a bridge instance, on both channels at once: every reply read must belong to
// the command block its own thread sent.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/vosklib/support/bridge_test_support.h"
#include "vosklib/vosk.h"
#include "voskswlib/vosksw.h"

namespace {

using bridge_test::BridgePtr;
using bridge_test::SimulatedBus;

constexpr std::uint8_t kNoHwa = 255;
constexpr std::uint8_t kScratchRegister = 0x1C;
constexpr std::uint8_t kWaitAfterRd0 = 22;  // the program's default: the chip has its register ready
constexpr std::uint32_t kTaliqCoreId = 9;  // chip identification in bits 23-20 of register 0x08

// Counts failed rounds and keeps the first failure's description.
class Failures {
 public:
  void Add(const std::string& what) {
    if (count_++ == 0) {
      std::lock_guard lock(mutex_);
      first_ = what;
    }
  }
  int Count() const { return count_; }
  std::string First() const {
    std::lock_guard lock(mutex_);
    return first_;
  }

 private:
  std::atomic<int> count_{0};
  mutable std::mutex mutex_;
  std::string first_;
};

// Reads the status register and checks the chip identification in it.
template <typename Bridge>
void ReadIdentification(Bridge& bridge, int rounds, const char* who, Failures& failures) {
  for (int i = 0; i < rounds; ++i) {
    std::uint32_t status = 0;
    const d2xx::Status result = bridge.ReadRegister32(0x08, status, kNoHwa, kWaitAfterRd0);
    if (result != 0 || ((status >> 20) & 0xF) != kTaliqCoreId) {
      failures.Add(std::string(who) + ": status " + std::to_string(result) + ", word " +
                   std::to_string(status));
    }
  }
}

// Writes a new value to the scratch register each round and reads it back.
template <typename Bridge>
void WriteAndReadBack(Bridge& bridge, int rounds, std::uint32_t seed, const char* who,
                      Failures& failures) {
  for (int i = 0; i < rounds; ++i) {
    const std::uint32_t written = seed + static_cast<std::uint32_t>(i) * 0x01020304u;
    std::uint32_t read = 0;
    const d2xx::Status write = bridge.WriteRegister32(kScratchRegister, written, kNoHwa);
    const d2xx::Status result = bridge.ReadRegister32(kScratchRegister, read, kNoHwa, kWaitAfterRd0);
    if (write != 0 || result != 0 || read != written) {
      failures.Add(std::string(who) + ": wrote " + std::to_string(written) + ", read " +
                   std::to_string(read));
    }
  }
}

TEST(BridgeConcurrency, RepliesNeverCrossBetweenThreadsOrChannels) {
  SimulatedBus bus;
  BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());
  BridgePtr<CVOSKsw> vosksw(CVOSKsw_CreateInstance());
  _VOSK_DEVLIST list;
  ASSERT_EQ(vosk->CreateFTDIDeviceList(&list), 0u);
  ASSERT_EQ(vosk->OpenBySN("SX240001A", &list, 2, 0x08), 0u);
  ASSERT_EQ(vosksw->OpenBySN("SX240001B", &list, 9600), 0u);
  vosk->DeleteFTDIDevicesList(&list);

  Failures failures;
  const std::uint8_t measurement[] = {0x08, kScratchRegister, 0x08};
  std::vector<std::thread> threads;
  threads.emplace_back([&] { ReadIdentification(*vosk, 150, "A status", failures); });
  threads.emplace_back([&] { WriteAndReadBack(*vosk, 75, 0x10203040, "A scratch", failures); });
  threads.emplace_back([&] {
    for (int i = 0; i < 100; ++i) {
      std::uint32_t values[3] = {};
      if (vosk->ReadListRegister(measurement, values, 3, kNoHwa, kWaitAfterRd0) != 0 ||
          ((values[0] >> 20) & 0xF) != kTaliqCoreId || ((values[2] >> 20) & 0xF) != kTaliqCoreId) {
        failures.Add("A list");
      }
    }
  });
  threads.emplace_back([&] { ReadIdentification(*vosksw, 60, "B status", failures); });
  threads.emplace_back([&] { WriteAndReadBack(*vosksw, 8, 0x50607080, "B scratch", failures); });
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures.Count(), 0) << failures.First();
}

}  // namespace

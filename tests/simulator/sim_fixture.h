// Emulated adapters behind the driver layer, driven with raw bytes as a bridge would drive them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/d2xx/backend_select.h"
#include "platform/d2xx/d2xx.h"
#include "simulator/scenario.h"
#include "simulator/simulated_backend.h"

namespace sim::testing {

using Bytes = std::vector<std::uint8_t>;

// Chip time that moves only when the test says so.
class ManualClock {
 public:
  Clock AsClock() {
    return [this] { return seconds_.load(); };
  }
  void Advance(double seconds) { seconds_ = seconds_.load() + seconds; }

 private:
  std::atomic<double> seconds_{0.0};
};

// Waits for a condition, failing the test after `limit`.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class SimulatorTest : public ::testing::Test {
 protected:
  void TearDown() override { d2xx::InstallBackend(nullptr); }

  // Installs emulated adapters: the default set-up, or the one the scenario text describes.
  void Start(const std::string& scenarioText = {}) {
    Scenario scenario = Scenario::Default();
    std::string error;
    if (!scenarioText.empty()) {
      ASSERT_TRUE(ParseScenario(scenarioText, scenario, error)) << error;
    }
    backend_ = std::make_shared<SimulatedBackend>(scenario, clock_.AsClock());
    backend_->Tap().SetRecording(true);
    d2xx::InstallBackend(backend_);
  }

  // Opens a channel the way the bridges do: short latency, 500 ms time-outs.
  d2xx::Handle Open(std::uint32_t index) {
    std::uint32_t count = 0;
    EXPECT_EQ(d2xx::CreateDeviceInfoList(&count), d2xx::kOk);
    d2xx::Handle handle = nullptr;
    EXPECT_EQ(d2xx::OpenByIndex(index, &handle), d2xx::kOk);
    EXPECT_EQ(d2xx::SetLatencyTimer(handle, 1), d2xx::kOk);
    EXPECT_EQ(d2xx::SetTimeouts(handle, 500, 500), d2xx::kOk);
    return handle;
  }

  d2xx::Handle OpenMpsse(std::uint32_t index) {
    const d2xx::Handle handle = Open(index);
    EXPECT_EQ(d2xx::SetBitMode(handle, 0xFF, d2xx::kBitModeMpsse), d2xx::kOk);
    return handle;
  }

  static void Send(d2xx::Handle handle, const Bytes& bytes) {
    std::uint32_t written = 0;
    ASSERT_EQ(d2xx::Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written), d2xx::kOk);
    ASSERT_EQ(written, bytes.size());
  }

  // Reads up to `count` bytes; fewer when the read time-out ends the read.
  static Bytes Receive(d2xx::Handle handle, std::size_t count) {
    Bytes bytes(count);
    std::uint32_t got = 0;
    EXPECT_EQ(d2xx::Read(handle, bytes.data(), static_cast<std::uint32_t>(count), &got), d2xx::kOk);
    bytes.resize(got);
    return bytes;
  }

  ManualClock clock_;
  std::shared_ptr<SimulatedBackend> backend_;
};

// The MPSSE block of one framed SPI word: chip select low, 16 bits out and in, chip select high.
inline Bytes FramedWord(std::uint8_t first, std::uint8_t second) {
  return {0x80, 0x06, 0xFB, 0x31, 0x01, 0x00, first, second, 0x80, 0x0E, 0xFB};
}

// The program's default number of pauses after an RD0 word, which gives the chip time to load its
// holding register.
inline constexpr int kDefaultWaitAfterRd0 = 22;

// A 32-bit register read as one MPSSE block: RD0, `wait` pauses, read-continue, empty; answers
// 6 bytes.
inline Bytes ReadRegisterBlock(std::uint8_t address, std::uint8_t hwa = 0xFF, int wait = kDefaultWaitAfterRd0) {
  const std::uint8_t tag = hwa == 0xFF ? 0 : static_cast<std::uint8_t>(0x10 | (hwa & 0x0F));
  Bytes block = {0x82, 0x00, 0xFF};
  const Bytes rd0 = FramedWord(0xC0 | tag, address);
  block.insert(block.end(), rd0.begin(), rd0.end());
  for (int pause = 0; pause < wait; ++pause) block.insert(block.end(), {0x80, 0x0E, 0xFB});
  for (const Bytes& word : {FramedWord(0xE0 | tag, 0), FramedWord(tag, 0)}) {
    block.insert(block.end(), word.begin(), word.end());
  }
  block.insert(block.end(), {0x82, 0x08, 0xFF});
  return block;
}

// The register value carried by the answer to a ReadRegisterBlock.
inline std::uint32_t RegisterFromAnswer(const Bytes& answer) {
  return (static_cast<std::uint32_t>(answer.at(4)) << 24) | (static_cast<std::uint32_t>(answer.at(5)) << 16) |
         (static_cast<std::uint32_t>(answer.at(2)) << 8) | answer.at(3);
}

// A register byte written as one MPSSE block: address word, data word.
inline Bytes WriteByteBlock(std::uint8_t address, std::uint8_t value) {
  Bytes block = {0x82, 0x00, 0xFF};
  for (const Bytes& word : {FramedWord(0x80, address), FramedWord(0xA0, value)}) {
    block.insert(block.end(), word.begin(), word.end());
  }
  block.insert(block.end(), {0x82, 0x08, 0xFF});
  return block;
}

}  // namespace sim::testing

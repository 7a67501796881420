// Both bridges through the real libftdi1 on the fake libusb: the command blocks they send, register
// reads on both channels, and an adapter pulled out while a read waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "SarnixApp/device/chip_registers.h"
#include "platform/d2xx/d2xx.h"
#include "tests/usb_bench/usb_bench.h"
#include "tests/vosklib/support/bridge_test_support.h"
#include "vosklib/vosk.h"
#include "voskswlib/vosksw.h"

namespace {

constexpr std::uint8_t kNoHwa = 255;
constexpr std::uint8_t kWaitAfterRd0 = 22;

using bridge_test::BridgePtr;

// The writes the emulated channel received since the last call, one line per USB write.
std::vector<std::string> TakeWrites(sim::BusTap& tap, char channel) {
  std::vector<std::string> lines;
  for (const sim::TraceEntry& entry : tap.Entries(channel, 'W')) lines.push_back(entry.ToLine());
  tap.Clear();
  return lines;
}

class FtdiOverUsbBridges : public testing::Test {
 protected:
  void SetUp() override {
    bench_.Emulator().Tap().SetRecording(true);
    ASSERT_EQ(vosk_->CreateFTDIDeviceList(&list_), d2xx::kOk);
    ASSERT_EQ(list_.NumDevices, 2u);
  }
  void TearDown() override { vosk_->DeleteFTDIDevicesList(&list_); }

  usb_bench::UsbBench bench_;
  BridgePtr<CVOSK> vosk_{CVOSK_CreateInstance()};
  BridgePtr<CVOSKsw> vosksw_{CVOSKsw_CreateInstance()};
  _VOSK_DEVLIST list_{};
};

TEST_F(FtdiOverUsbBridges, ChannelASendsTheWorkedBlocksAndReadsTheTaliqStatus) {
  // Divisor 2: 10 MHz, within the chip's SPI clock limit.
  ASSERT_EQ(vosk_->OpenBySN("SX240001A", &list_, 2, 0x08), d2xx::kOk);
  EXPECT_EQ(TakeWrites(bench_.Emulator().Tap(), 'A').back(), "A W 8A 97 8D 86 02 00 80 0E FB 82 08 FF");

  ASSERT_EQ(vosk_->WriteRegister8(0x0B, 0x20, kNoHwa), d2xx::kOk);
  EXPECT_EQ(TakeWrites(bench_.Emulator().Tap(), 'A'),
            std::vector<std::string>{"A W 82 00 FF 80 06 FB 31 01 00 80 0B 80 0E FB 80 06 FB 31 01 00 A0 20 80 0E FB "
                                     "82 08 FF"});

  std::uint32_t status = 0;
  ASSERT_EQ(vosk_->ReadRegister32(chip::reg::kStat, status, kNoHwa, 0), d2xx::kOk);
  EXPECT_EQ(TakeWrites(bench_.Emulator().Tap(), 'A'),
            std::vector<std::string>{"A W 82 00 FF 80 06 FB 31 01 00 C0 08 80 0E FB 80 06 FB 31 01 00 E0 00 80 0E FB "
                                     "80 06 FB 31 01 00 00 00 80 0E FB 82 08 FF"});
  // With the program's wait after the RD0 word the chip has the register ready.
  ASSERT_EQ(vosk_->ReadRegister32(chip::reg::kStat, status, kNoHwa, kWaitAfterRd0), d2xx::kOk);
  EXPECT_EQ(chip::ChipTypeFromStatusWord(status), chip::kChipKvTaliq) << std::hex << status;
  EXPECT_EQ(vosk_->CloseDevice(), d2xx::kOk);
}

TEST_F(FtdiOverUsbBridges, ChannelBSendsTheWorkedStreamsAndReadsTheMorvaStatus) {
  ASSERT_EQ(vosksw_->OpenBySN("SX240001B", reinterpret_cast<_VOSKSW_DEVLIST*>(&list_), 9600), d2xx::kOk);
  bench_.Emulator().Tap().Clear();

  ASSERT_EQ(vosksw_->WriteRegister8(0x0B, 0x20, kNoHwa), d2xx::kOk);
  EXPECT_EQ(TakeWrites(bench_.Emulator().Tap(), 'B'),
            (std::vector<std::string>{
                "B W 00 02 03 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 02 03 00 01 02 03 02 03 "
                "00 08 08",
                "B W 00 02 03 00 01 02 03 00 01 00 01 00 01 00 01 00 01 00 01 00 01 02 03 00 01 00 01 00 01 00 01 00 01 "
                "00 08 08"}));

  std::uint32_t status = 0;
  ASSERT_EQ(vosksw_->ReadRegister32(chip::reg::kStat, status, kNoHwa, 0), d2xx::kOk);
  EXPECT_NE(chip::ChipTypeFromStatusWord(status), chip::kChipUnknown) << std::hex << status;
  EXPECT_EQ(vosksw_->CloseDevice(), d2xx::kOk);
}

// A read that waits for more than the chip has sent ends when the adapter is pulled out, not at its
// time-out, and the channel fails from then on until it is closed.
TEST_F(FtdiOverUsbBridges, PullingTheAdapterOutEndsAWaitingRead) {
  d2xx::Handle channel = nullptr;
  ASSERT_EQ(d2xx::OpenByIndex(1, &channel), d2xx::kOk);
  ASSERT_EQ(d2xx::SetTimeouts(channel, 20000, 500), d2xx::kOk);
  ASSERT_EQ(d2xx::SetLatencyTimer(channel, 1), d2xx::kOk);
  ASSERT_EQ(d2xx::SetBaudRate(channel, 9600), d2xx::kOk);
  ASSERT_EQ(d2xx::SetBitMode(channel, 0xFB, d2xx::kBitModeAsyncBitBang), d2xx::kOk);

  // Far more samples than arrive in the read time-out.
  std::vector<std::uint8_t> samples(16 << 20);
  auto read = std::async(std::launch::async, [&] {
    std::uint32_t bytesRead = 0;
    return d2xx::Read(channel, samples.data(), static_cast<std::uint32_t>(samples.size()), &bytesRead);
  });
  const int before = bench_.Device().BulkInTransfers(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (bench_.Device().BulkInTransfers(1) < before + 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_GE(bench_.Device().BulkInTransfers(1), before + 3) << "the read is under way";
  bench_.Emulator().Adapter(0).Unplug();

  ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the read still waits";
  EXPECT_EQ(read.get(), d2xx::kIoError);
  std::uint32_t queued = 0;
  EXPECT_EQ(d2xx::GetQueueStatus(channel, &queued), d2xx::kIoError);
  EXPECT_EQ(d2xx::SetBitMode(channel, 0xFF, d2xx::kBitModeReset), d2xx::kIoError);
  EXPECT_EQ(d2xx::Close(channel), d2xx::kOk);

  std::uint32_t count = 99;
  ASSERT_EQ(d2xx::CreateDeviceInfoList(&count), d2xx::kOk);
  EXPECT_EQ(count, 0u) << "the adapter left the list";
}

}  // namespace

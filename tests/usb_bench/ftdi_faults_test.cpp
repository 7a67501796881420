// The libftdi1 backend where it meets the USB: the adapter list, the strings, the receive queue,
// control requests, closing and opening, with the real libftdi1 on the fake libusb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "SarnixApp/device/talq_modell.h"
#include "platform/d2xx/d2xx.h"
#include "tests/usb_bench/usb_bench.h"
#include "tests/support/device_list.h"

namespace {

using usb_bench::UsbBench;

d2xx::Handle OpenChannel(std::uint32_t index) {
  d2xx::Handle handle = nullptr;
  EXPECT_EQ(d2xx::OpenByIndex(index, &handle), d2xx::kOk);
  return handle;
}

std::string DescriptionOf(const d2xx::DeviceInfoRecord& record) { return record.Description; }

TEST(FtdiOverUsbList, ChannelsThisProgramHoldsKeepTheirNamesAndShowAsOpened) {
  UsbBench bench;
  ASSERT_EQ(ListedChannels().size(), 2u);
  const d2xx::Handle channelA = OpenChannel(0);
  const d2xx::Handle channelB = OpenChannel(1);

  // The list is rebuilt while both channels are open, as on every plug event elsewhere on the bus.
  std::vector<d2xx::DeviceInfoRecord> records = ListedChannels();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Serial(), "SX240001A");
  EXPECT_EQ(DescriptionOf(records[0]), "KELVOR - USB to SPI A");
  EXPECT_EQ(records[1].Serial(), "SX240001B");
  EXPECT_EQ(DescriptionOf(records[1]), "KELVOR - USB to SPI B");
  EXPECT_TRUE(records[0].Flags & d2xx::kFlagOpened);
  EXPECT_TRUE(records[1].Flags & d2xx::kFlagOpened);

  ASSERT_EQ(d2xx::Close(channelA), d2xx::kOk);
  records = ListedChannels();
  EXPECT_EQ(records[0].Serial(), "SX240001A");
  EXPECT_FALSE(records[0].Flags & d2xx::kFlagOpened) << "closed: free to open again";
  EXPECT_TRUE(records[1].Flags & d2xx::kFlagOpened);
  EXPECT_EQ(d2xx::Close(channelB), d2xx::kOk);
}

TEST(FtdiOverUsbList, AChannelAnotherProgramHoldsIsListedWithoutNames) {
  sim::Scenario scenario = sim::Scenario::Default();
  scenario.adapters[0].channelB.inUse = true;
  UsbBench bench(scenario);

  const std::vector<d2xx::DeviceInfoRecord> records = ListedChannels();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Serial(), "SX240001A");
  EXPECT_FALSE(records[0].Flags & d2xx::kFlagOpened);
  EXPECT_EQ(records[1].Serial(), "");
  EXPECT_TRUE(records[1].Flags & d2xx::kFlagOpened);
  d2xx::Handle handle = nullptr;
  EXPECT_EQ(d2xx::OpenByIndex(1, &handle), d2xx::kDeviceNotOpened);
}

// The monitor keeps its adapter while the list is rebuilt: the open adapter is still one it supports.
TEST(FtdiOverUsbList, TheOpenAdapterStaysRecognisedWhenTheListIsRebuilt) {
  UsbBench bench;
  CTalqModell model;
  ASSERT_EQ(model.LoadBridgeLibraries(), d2xx::kOk);
  ASSERT_EQ(model.CreateDeviceList(), d2xx::kOk);
  ASSERT_TRUE(model.IsSupportedAdapter(0));
  ASSERT_EQ(model.OpenDevice("SX240001A"), d2xx::kOk);

  model.DeleteDeviceList();
  ASSERT_EQ(model.CreateDeviceList(), d2xx::kOk);
  EXPECT_TRUE(model.IsSupportedAdapter(0));
  model.CloseDevices();
}

struct ProductStringCase {
  const char* name;
  std::u16string product;
  std::string description;  // of channel A's record, as bytes
  bool recognised;          // as one of the program's adapters
};
void PrintTo(const ProductStringCase& c, std::ostream* os) { *os << c.name; }

class FtdiOverUsbStrings : public testing::TestWithParam<ProductStringCase> {};

TEST_P(FtdiOverUsbStrings, ProductStringsReachTheRecordAsLatin1) {
  const ProductStringCase& c = GetParam();
  UsbBench bench(sim::Scenario::Default(),
                 [&](std::size_t, fake_usb::DeviceDescription& device) { device.product = c.product; });
  CTalqModell model;
  ASSERT_EQ(model.LoadBridgeLibraries(), d2xx::kOk);
  ASSERT_EQ(model.CreateDeviceList(), d2xx::kOk);

  const _VOSK_DEVLIST& list = *model.GetDeviceList();
  ASSERT_EQ(list.NumDevices, 2u);
  EXPECT_EQ(DescriptionOf(list.DeviceInfo[0]), c.description);
  EXPECT_EQ(model.IsSupportedAdapter(0), c.recognised);
}

const ProductStringCase kProductStrings[] = {
    {"Ascii", u"KELVOR - USB to SPI", "KELVOR - USB to SPI A", true},
    {"NonBreakingSpaces", u"KELVOR\u00A0-\u00A0USB to SPI", "KELVOR\xA0-\xA0USB to SPI A", true},
    {"Latin1Letter", u"Caf\u00E9", "Caf\xE9 A", false},
    {"BeyondLatin1", u"\u20AC 5", "? 5 A", false},
};

INSTANTIATE_TEST_SUITE_P(ProductStrings, FtdiOverUsbStrings, testing::ValuesIn(kProductStrings),
                         [](const auto& info) { return std::string(info.param.name); });

// Channel B in asynchronous bit-bang mode, as the software SPI sets it for each transfer: the chip
// samples its pins without pause, so there is always more to receive.
class FtdiOverUsbBitBang : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ListedChannels().size(), 2u);
    channelB_ = OpenChannel(1);
    ASSERT_EQ(d2xx::SetLatencyTimer(channelB_, 1), d2xx::kOk);
    ASSERT_EQ(d2xx::SetUsbParameters(channelB_, 4096, 4096), d2xx::kOk);
    ASSERT_EQ(d2xx::SetTimeouts(channelB_, 500, 500), d2xx::kOk);
    ASSERT_EQ(d2xx::SetBaudRate(channelB_, 9600), d2xx::kOk);
    ASSERT_EQ(d2xx::SetBitMode(channelB_, 0xFB, d2xx::kBitModeAsyncBitBang), d2xx::kOk);
  }
  void TearDown() override { d2xx::Close(channelB_); }

  UsbBench bench_;
  d2xx::Handle channelB_ = nullptr;
};

TEST_F(FtdiOverUsbBitBang, QueueStatusFetchesWhatHasArrivedWithOneTransfer) {
  for (int call = 0; call < 3; ++call) {
    const int before = bench_.Device().BulkInTransfers(1);
    std::uint32_t queued = 0;
    ASSERT_EQ(d2xx::GetQueueStatus(channelB_, &queued), d2xx::kOk);
    EXPECT_EQ(bench_.Device().BulkInTransfers(1) - before, 1) << "call " << call;

    // What the status counted is handed out by the next read, without another wait.
    std::vector<std::uint8_t> samples(queued);
    std::uint32_t bytesRead = 0;
    ASSERT_EQ(d2xx::Read(channelB_, samples.data(), queued, &bytesRead), d2xx::kOk);
    EXPECT_EQ(bytesRead, queued);
  }
}

// A chip or hub that stops answering control requests fails the request after a bounded time
// instead of freezing the program, whatever time-outs the bridge has set for its transfers.
TEST(FtdiOverUsbControl, AChipThatStopsAnsweringFailsTheRequestInBoundedTime) {
  const std::vector<std::pair<const char*, std::function<d2xx::Status(d2xx::Handle)>>> requests = {
      {"ResetDevice", [](d2xx::Handle h) { return d2xx::ResetDevice(h); }},
      {"SetBitMode", [](d2xx::Handle h) { return d2xx::SetBitMode(h, 0xFF, d2xx::kBitModeMpsse); }},
  };
  // Right after opening the time-outs are the driver's defaults (none); a write time-out of 0 is
  // "no limit" for the bulk writes.
  for (const bool setTimeouts : {false, true}) {
    SCOPED_TRACE(setTimeouts ? "after SetTimeouts(500, 0)" : "right after opening");
    UsbBench bench;
    ASSERT_EQ(ListedChannels().size(), 2u);
    const d2xx::Handle channel = OpenChannel(0);
    if (setTimeouts) {
      ASSERT_EQ(d2xx::SetTimeouts(channel, 500, 0), d2xx::kOk);
    }
    bench.Device().SetControlSilent(true);
    for (const auto& [name, request] : requests) {
      auto answer = std::async(std::launch::async, request, channel);
      if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << name << " still waits after 10 s";
        bench.Device().SetControlSilent(false);
        answer.get();
        break;
      }
      EXPECT_EQ(answer.get(), d2xx::kIoError) << name;
    }
    bench.Device().SetControlSilent(false);
    EXPECT_EQ(d2xx::Close(channel), d2xx::kOk);
  }
}

TEST(FtdiOverUsbClose, ReportsAReleaseTheDeviceRefused) {
  UsbBench bench;
  ASSERT_EQ(ListedChannels().size(), 2u);
  const d2xx::Handle channel = OpenChannel(0);
  bench.Device().FailNextRelease();
  EXPECT_EQ(d2xx::Close(channel), d2xx::kIoError);
  EXPECT_EQ(d2xx::Close(channel), d2xx::kInvalidHandle) << "the handle is gone all the same";
}

// An adapter that this user may not open: its channels are listed by name without a serial, so
// that the adapter list shows "(in use)", and opening fails with a hint at the udev rule.
TEST(FtdiOverUsbOpen, WithoutPermissionTheAdapterIsListedInUseAndTheUdevRuleNamed) {
  UsbBench bench;
  bench.Device().DenyAccess(true);
  CTalqModell model;
  ASSERT_EQ(model.LoadBridgeLibraries(), d2xx::kOk);
  testing::internal::CaptureStderr();
  ASSERT_EQ(model.CreateDeviceList(), d2xx::kOk);
  const _VOSK_DEVLIST& list = *model.GetDeviceList();
  ASSERT_EQ(list.NumDevices, 2u);
  EXPECT_EQ(list.DeviceInfo[0].Serial(), "");
  EXPECT_EQ(DescriptionOf(list.DeviceInfo[0]), "KELVOR - USB to SPI A");
  EXPECT_TRUE(model.IsSupportedAdapter(0));

  d2xx::Handle handle = nullptr;
  EXPECT_EQ(d2xx::OpenByIndex(0, &handle), d2xx::kDeviceNotOpened);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("60-sarnix.rules"), std::string::npos);
}

// The list still shows an adapter that was pulled out a moment ago (the kernel has not told libusb
// yet): opening it finds it gone, which is no matter of permissions.
TEST(FtdiOverUsbOpen, AnAdapterPulledOutAfterListingIsNotFoundAndNoUdevRuleIsBlamed) {
  UsbBench bench;
  ASSERT_EQ(ListedChannels().size(), 2u);
  bench.Device().StayListedAfterUnplug(true);
  bench.Emulator().Adapter(0).Unplug();

  testing::internal::CaptureStderr();
  d2xx::Handle handle = nullptr;
  EXPECT_EQ(d2xx::OpenByIndex(0, &handle), d2xx::kDeviceNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

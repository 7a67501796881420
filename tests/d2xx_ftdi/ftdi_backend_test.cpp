#include "platform/d2xx/ftdi/ftdi_backend.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace d2xx {
namespace {

TEST(FtdiBackend, ListsWithStatusOkAndRefusesAnIndexBeyondTheList) {
  const auto backend = MakeFtdiBackend();
  std::vector<DeviceInfoRecord> records(3);
  ASSERT_EQ(backend->EnumerateDevices(records), kOk);

  std::unique_ptr<Port> port;
  EXPECT_EQ(backend->Open(static_cast<std::uint32_t>(records.size()), port), kDeviceNotFound);
  EXPECT_EQ(port, nullptr);
}

TEST(FtdiBackend, OpenWithoutAnEarlierListStillChecksTheIndex) {
  std::unique_ptr<Port> port;
  EXPECT_EQ(MakeFtdiBackend()->Open(1000, port), kDeviceNotFound);
  EXPECT_EQ(port, nullptr);
}

// Build machines and containers often have no USB at all: that is an empty list, not a failure.
TEST(FtdiBackend, WithoutAUsbSubsystemListsNothing) {
  if (std::filesystem::exists("/dev/bus/usb")) {
    GTEST_SKIP() << "this machine has a USB subsystem";
  }
  std::vector<DeviceInfoRecord> records(3);
  EXPECT_EQ(MakeFtdiBackend()->EnumerateDevices(records), kOk);
  EXPECT_TRUE(records.empty());
}

}  // namespace
}  // namespace d2xx

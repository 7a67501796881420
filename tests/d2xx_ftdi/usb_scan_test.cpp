/*
 * Checks the sysfs names built from a bus number, the port path through hubs and an interface
 * number; for example bus 3, ports 1, 4, 2 and interface 1 give "3-1.4.2:1.1".
 */
#include "platform/d2xx/ftdi/usb_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace d2xx::ftdi {
namespace {

TEST(UsbInterfaceSysfsName, FollowsTheKernelsNaming) {
  const std::vector<std::uint8_t> rootPort{2};
  const std::vector<std::uint8_t> behindHubs{1, 4, 2};
  EXPECT_EQ(UsbInterfaceSysfsName(1, rootPort, 0), "1-2:1.0");
  EXPECT_EQ(UsbInterfaceSysfsName(3, behindHubs, 1), "3-1.4.2:1.1");
  EXPECT_EQ(UsbDeviceSysfsName(3, behindHubs), "3-1.4.2");
}

}  // namespace
}  // namespace d2xx::ftdi

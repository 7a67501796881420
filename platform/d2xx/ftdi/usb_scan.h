// Finds the FTDI bridges on the USB through libusb.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/d2xx/ftdi/access_problem_log.h"
#include "platform/d2xx/ftdi/channel_records.h"

namespace d2xx::ftdi {

// The devices with the FTDI vendor id, ordered by bus and port path so that list indices stay put
// while nothing is plugged or unplugged. No USB subsystem means no devices.
std::vector<UsbBridgeDevice> ScanUsbBridges(AccessProblemLog& accessProblems);

// The kernel's sysfs name of one interface of a device, e.g. "1-2.3:1.0".
std::string UsbInterfaceSysfsName(std::uint8_t bus, std::span<const std::uint8_t> portPath,
                                  unsigned interfaceNumber);

}  // namespace d2xx::ftdi

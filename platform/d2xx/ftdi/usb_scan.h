// Finds the FTDI bridges on the USB through libusb.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/d2xx/ftdi/access_problem_log.h"
#include "platform/d2xx/ftdi/channel_records.h"

namespace d2xx::ftdi {

// The devices libusb lists in `context`, until the object ends.
class UsbDeviceList {
 public:
  explicit UsbDeviceList(libusb_context* context);
  ~UsbDeviceList();
  UsbDeviceList(const UsbDeviceList&) = delete;
  UsbDeviceList& operator=(const UsbDeviceList&) = delete;

  std::span<libusb_device* const> Devices() const { return {devices_, count_}; }
  // The device at `address` on `bus`, or null.
  libusb_device* Find(std::uint8_t bus, std::uint8_t address) const;

 private:
  libusb_device** devices_ = nullptr;
  std::size_t count_ = 0;
};

// The devices with the FTDI vendor id, ordered by bus and port path so that list indices stay put
// while nothing is plugged or unplugged. No USB subsystem means no devices. `sysfsDevices` is the
// kernel's folder of USB devices, where it shows which driver holds each interface.
std::vector<UsbBridgeDevice> ScanUsbBridges(const std::filesystem::path& sysfsDevices,
                                            AccessProblemLog& accessProblems);

// The kernel's sysfs names of a device, e.g. "1-2.3", and of one of its interfaces, "1-2.3:1.0".
std::string UsbDeviceSysfsName(std::uint8_t bus, std::span<const std::uint8_t> portPath);
std::string UsbInterfaceSysfsName(std::uint8_t bus, std::span<const std::uint8_t> portPath,
                                  unsigned interfaceNumber);

}  // namespace d2xx::ftdi

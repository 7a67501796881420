// The bus of a fake libusb-1.0 for tests: USB devices whose FTDI channels are served by emulated
// bridge channels.
//
// The library is named like libusb (libusb-1.0.so.0), so a test program linked with it runs the real
// libftdi1 and the real libftdi1 backend on these devices. It implements only the libusb calls that
// libftdi 1.5 and the backend make; tests plug devices in, pull them out and make them misbehave
// through this interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/d2xx/backend.h"

namespace fake_usb {

// The emulated bridge chip behind one USB device.
class BridgeChip {
 public:
  virtual ~BridgeChip() = default;
  // False once the adapter is pulled out: the device leaves the bus and every transfer fails.
  virtual bool IsPlugged() const = 0;
  // Another program has claimed this channel's interface.
  virtual bool HeldElsewhere(unsigned channel) const = 0;
  // The channel's port, opened when a program claims the channel's interface.
  virtual d2xx::Status OpenChannel(unsigned channel, std::unique_ptr<d2xx::Port>& port) = 0;
};

struct DeviceDescription {
  std::uint8_t bus = 1;
  std::vector<std::uint8_t> portPath{1};
  std::uint16_t productId = 0x6010;
  std::uint16_t bcdDevice = 0x0700;  // FT2232H
  unsigned channels = 2;
  bool highSpeed = true;
  std::u16string manufacturer = u"FTDI";
  std::u16string product;
  std::u16string serial;
};

class UsbDevice;

// What a test does to one plugged device.
class PluggedDevice {
 public:
  explicit PluggedDevice(std::shared_ptr<UsbDevice> device) : device_(std::move(device)) {}

  // libusb_open fails with LIBUSB_ERROR_ACCESS, as without the udev rule.
  void DenyAccess(bool denied);
  // Control requests get no answer: each waits for its time-out, one without a time-out for ever
  // (until the fault is lifted or the device is pulled out).
  void SetControlSilent(bool silent);
  // The next release of a claimed interface fails with LIBUSB_ERROR_IO.
  void FailNextRelease();
  // Once pulled out, the device stays in libusb's device list (the kernel has not reported the
  // removal yet); opening it fails with LIBUSB_ERROR_NO_DEVICE.
  void StayListedAfterUnplug(bool listed);
  // Bulk IN transfers served so far on `channel`.
  int BulkInTransfers(unsigned channel) const;

 private:
  std::shared_ptr<UsbDevice> device_;
};

class UsbBus {
 public:
  static UsbBus& Instance();

  // Attaches a device; the next free address on its bus is assigned.
  PluggedDevice Attach(const DeviceDescription& description, std::shared_ptr<BridgeChip> chip);
  // Forgets every device; the handles libusb gave out must be closed by then.
  void Clear();

  // The kernel's sysfs view of the bus (/sys/bus/usb/devices): which driver each interface is
  // bound to, as claiming, releasing and kernel-driver calls change it.
  std::filesystem::path SysfsDevices() const;

  // The devices libusb lists.
  std::vector<std::shared_ptr<UsbDevice>> ListedDevices() const;

 private:
  UsbBus();
  ~UsbBus();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fake_usb

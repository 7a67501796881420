// One device on the fake bus: its descriptors, the claims on its interfaces with the kernel driver
// bindings they change, and the requests and transfers, passed to the FTDI channel they address.
#pragma once

#include <libusb.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "tests/usb_bench/fake_libusb/ftdi_channel.h"
#include "tests/usb_bench/fake_libusb/usb_bus.h"

namespace fake_usb {

class UsbDevice {
 public:
  static constexpr unsigned kMaxChannels = 4;

  UsbDevice(DeviceDescription description, std::uint8_t address, std::shared_ptr<BridgeChip> chip,
            std::filesystem::path sysfsDevices);

  const DeviceDescription& Description() const { return description_; }
  std::uint8_t Address() const { return address_; }
  bool IsPlugged() const { return chip_->IsPlugged(); }
  bool IsListed() const { return IsPlugged() || listedAfterUnplug_; }

  libusb_device_descriptor DeviceDescriptor() const;
  // Allocates the configuration descriptor that libusb_free_config_descriptor frees.
  libusb_config_descriptor* NewConfigDescriptor() const;

  // libusb results; `owner` is the handle that claims.
  int Open() const;
  int Claim(const void* owner, int interface, bool autoDetach);
  int Release(const void* owner, int interface, bool reattach);
  void ReleaseAll(const void* owner);
  int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
              unsigned char* data, std::uint16_t length, unsigned timeoutMs);
  int Bulk(std::uint8_t endpoint, unsigned char* data, int length, int* transferred, unsigned timeoutMs);

  void DenyAccess(bool denied);
  void SetControlSilent(bool silent);
  void FailNextRelease();
  void StayListedAfterUnplug(bool listed) { listedAfterUnplug_ = listed; }
  int BulkInTransfers(unsigned channel) const;

 private:
  enum class Driver { None, SerialPort, Usbfs };

  // Caller holds mutex_.
  void Bind(unsigned interface, Driver driver);
  // Waits while control requests go unanswered; false when the request times out.
  bool WaitForControlAnswer(std::unique_lock<std::mutex>& lock, unsigned timeoutMs);
  int StringDescriptor(std::uint8_t index, unsigned char* data, std::uint16_t length) const;
  std::shared_ptr<FtdiChannel> ClaimedChannel(unsigned channel) const;
  // A failed transfer on a device that was pulled out reports the device gone.
  int Outcome(int result) const;

  const DeviceDescription description_;
  const std::uint8_t address_;
  const std::shared_ptr<BridgeChip> chip_;
  const std::filesystem::path sysfsDevices_;

  mutable std::mutex mutex_;
  std::condition_variable controlAnswered_;
  bool accessDenied_ = false;
  bool controlSilent_ = false;
  bool failNextRelease_ = false;
  std::atomic<bool> listedAfterUnplug_ = false;
  std::array<const void*, kMaxChannels> owners_{};
  std::array<std::shared_ptr<FtdiChannel>, kMaxChannels> channels_;
  std::array<std::atomic<int>, kMaxChannels> bulkInTransfers_{};
};

}  // namespace fake_usb

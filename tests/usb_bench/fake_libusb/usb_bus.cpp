/*
 * Holds the process-wide list of fake devices and a temporary folder that stands in for sysfs.
 * Attach gives each new device the next address and the folder where its interfaces' driver
 * bindings are kept. ListedDevices keeps the devices that report themselves as listed, and that is
 * what libusb_get_device_list hands out. Clear drops the bus's references and wipes the device
 * folders; devices still held by handles or lists live on through their shared pointers. One mutex
 * guards the list and the address counter, and each PluggedDevice call goes straight to its
 * device.
 */
#include "tests/usb_bench/fake_libusb/usb_bus.h"

#include <stdlib.h>

#include <algorithm>
#include <mutex>

#include "tests/usb_bench/fake_libusb/usb_device.h"

namespace fake_usb {

struct UsbBus::State {
  mutable std::mutex mutex;
  std::filesystem::path sysfsRoot;
  std::vector<std::shared_ptr<UsbDevice>> devices;
  // Attach increments before use, so the first device gets address 2, the next 3, and so on.
  std::uint8_t lastAddress = 1;  // address 1 is the root hub's
};

UsbBus& UsbBus::Instance() {
  static UsbBus bus;
  return bus;
}

UsbBus::UsbBus() : state_(std::make_unique<State>()) {
  // mkdtemp replaces the XXXXXX in place, which is why the string is mutable. If it fails,
  // sysfsRoot stays empty and the destructor removes nothing.
  std::string folder = (std::filesystem::temp_directory_path() / "fake-usb-sysfs-XXXXXX").string();
  if (mkdtemp(folder.data()) != nullptr) state_->sysfsRoot = folder;
}

UsbBus::~UsbBus() {
  std::error_code ignored;
  if (!state_->sysfsRoot.empty()) std::filesystem::remove_all(state_->sysfsRoot, ignored);
}

PluggedDevice UsbBus::Attach(const DeviceDescription& description, std::shared_ptr<BridgeChip> chip) {
  std::lock_guard lock(state_->mutex);
  const auto address = ++state_->lastAddress;
  auto device = std::make_shared<UsbDevice>(description, address, std::move(chip), SysfsDevices());
  state_->devices.push_back(device);
  return PluggedDevice(std::move(device));
}

void UsbBus::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->devices.clear();
  std::error_code ignored;
  // Every device folder goes, so a later Attach with the same bus and port path starts from fresh
  // bindings.
  std::filesystem::remove_all(SysfsDevices(), ignored);
}

std::filesystem::path UsbBus::SysfsDevices() const { return state_->sysfsRoot / "bus" / "usb" / "devices"; }

std::vector<std::shared_ptr<UsbDevice>> UsbBus::ListedDevices() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::shared_ptr<UsbDevice>> listed;
  std::copy_if(state_->devices.begin(), state_->devices.end(), std::back_inserter(listed),
               [](const auto& device) { return device->IsListed(); });
  return listed;
}

void PluggedDevice::DenyAccess(bool denied) { device_->DenyAccess(denied); }
void PluggedDevice::SetControlSilent(bool silent) { device_->SetControlSilent(silent); }
void PluggedDevice::FailNextRelease() { device_->FailNextRelease(); }
void PluggedDevice::StayListedAfterUnplug(bool listed) { device_->StayListedAfterUnplug(listed); }
int PluggedDevice::BulkInTransfers(unsigned channel) const { return device_->BulkInTransfers(channel); }

}  // namespace fake_usb

// The libusb-1.0 calls that libftdi 1.5 and the libftdi1 backend make, on the fake bus. Calls that
// neither makes are left out on purpose: reaching one ends the test program with an unresolved
// symbol instead of passing on behaviour nobody checked.
#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "tests/usb_bench/fake_libusb/usb_bus.h"
#include "tests/usb_bench/fake_libusb/usb_device.h"

using fake_usb::UsbDevice;

// The context holds nothing. Every call below goes to the single UsbBus instance, so the context
// argument is ignored, and init with a null pointer still succeeds.
struct libusb_context {};

// One entry of a device list; freed with the list.
struct libusb_device {
  // Shares ownership with the bus's list, so the device stays alive after UsbBus::Clear as long as
  // a list entry still points at it.
  std::shared_ptr<UsbDevice> device;
};

// A handle keeps its device alive through its own shared pointer. The handle's address is the
// owner that UsbDevice records for each claimed interface, which keeps claims by two handles on
// one device apart.
struct libusb_device_handle {
  std::shared_ptr<UsbDevice> device;
  // Passed to every claim and release. Without it, a claim fails with LIBUSB_ERROR_BUSY, and a
  // release leaves the interface unbound instead of handing it back to the serial driver.
  bool autoDetach = false;
};

int libusb_init(libusb_context** context) {
  if (context != nullptr) *context = new libusb_context;
  return LIBUSB_SUCCESS;
}

void libusb_exit(libusb_context* context) { delete context; }

// Only devices the bus lists appear, in attach order, in a null-terminated array. The count
// excludes the terminator: two devices give entries[0], entries[1], nullptr and a result of 2.
ssize_t libusb_get_device_list(libusb_context*, libusb_device*** list) {
  const auto devices = fake_usb::UsbBus::Instance().ListedDevices();
  auto** entries = new libusb_device*[devices.size() + 1];
  for (std::size_t i = 0; i < devices.size(); ++i) entries[i] = new libusb_device{devices[i]};
  entries[devices.size()] = nullptr;
  *list = entries;
  return static_cast<ssize_t>(devices.size());
}

void libusb_free_device_list(libusb_device** list, int unrefDevices) {
  if (list == nullptr) return;
  if (unrefDevices != 0) {
    // The null entry written by libusb_get_device_list ends the walk.
    for (libusb_device** entry = list; *entry != nullptr; ++entry) delete *entry;
  }
  delete[] list;
}

uint8_t libusb_get_bus_number(libusb_device* device) { return device->device->Description().bus; }

uint8_t libusb_get_device_address(libusb_device* device) { return device->device->Address(); }

int libusb_get_device_speed(libusb_device* device) {
  return device->device->Description().highSpeed ? LIBUSB_SPEED_HIGH : LIBUSB_SPEED_FULL;
}

// On a short buffer nothing is copied: a three-port path with length 2 returns
// LIBUSB_ERROR_OVERFLOW. Otherwise the result is the number of ports written.
int libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length) {
  const auto& path = device->device->Description().portPath;
  if (static_cast<int>(path.size()) > length) return LIBUSB_ERROR_OVERFLOW;
  std::copy(path.begin(), path.end(), ports);
  return static_cast<int>(path.size());
}

int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) {
  *descriptor = device->device->DeviceDescriptor();
  return LIBUSB_SUCCESS;
}

int libusb_get_config_descriptor(libusb_device* device, uint8_t index, libusb_config_descriptor** config) {
  // The device has only one configuration, so every other index is not found.
  if (index != 0) return LIBUSB_ERROR_NOT_FOUND;
  *config = device->device->NewConfigDescriptor();
  return LIBUSB_SUCCESS;
}

// Mirrors NewConfigDescriptor, where every interface's setting lives in one array that starts at
// interface 0's setting, and every endpoint in one array that starts at that setting's endpoints.
// Freeing those first pointers therefore frees all channels.
void libusb_free_config_descriptor(libusb_config_descriptor* config) {
  if (config == nullptr) return;
  if (config->bNumInterfaces > 0) {
    const libusb_interface_descriptor* settings = config->interface[0].altsetting;
    delete[] settings[0].endpoint;
    delete[] settings;
  }
  delete[] config->interface;
  delete config;
}

int libusb_open(libusb_device* device, libusb_device_handle** handle) {
  // The device refuses when it has been pulled out or access is denied, and then no handle is
  // allocated.
  if (const int result = device->device->Open(); result != LIBUSB_SUCCESS) return result;
  *handle = new libusb_device_handle{device->device};
  return LIBUSB_SUCCESS;
}

void libusb_close(libusb_device_handle* handle) {
  if (handle == nullptr) return;
  // Closing the device file ends the claims without giving the interfaces back to the kernel driver.
  handle->device->ReleaseAll(handle);
  delete handle;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle* handle, int enable) {
  handle->autoDetach = enable != 0;
  return LIBUSB_SUCCESS;
}

// Configuration 1 is the only one, so it is reported whenever the device is still plugged in.
int libusb_get_configuration(libusb_device_handle* handle, int* configuration) {
  if (!handle->device->IsPlugged()) return LIBUSB_ERROR_NO_DEVICE;
  *configuration = 1;
  return LIBUSB_SUCCESS;
}

int libusb_claim_interface(libusb_device_handle* handle, int interface) {
  return handle->device->Claim(handle, interface, handle->autoDetach);
}

int libusb_release_interface(libusb_device_handle* handle, int interface) {
  return handle->device->Release(handle, interface, handle->autoDetach);
}

int libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char* data, uint16_t length, unsigned int timeout) {
  return handle->device->Control(requestType, request, value, index, data, length, timeout);
}

int libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                         int* transferred, unsigned int timeout) {
  // libusb accepts a null transferred pointer, but UsbDevice::Bulk always writes the count, so it
  // gets a local to write into.
  int ignored = 0;
  return handle->device->Bulk(endpoint, data, length, transferred != nullptr ? transferred : &ignored, timeout);
}

#include "platform/d2xx/ftdi/usb_scan.h"

#include <libusb.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "platform/d2xx/ftdi/text_encoding.h"

namespace d2xx::ftdi {
namespace {

// FTDI bridges have a single configuration.
constexpr unsigned kConfigurationValue = 1;
// USB allows at most seven tiers of hubs.
constexpr int kMaxPortPathLength = 7;

struct LibusbContextDeleter {
  void operator()(libusb_context* context) const { libusb_exit(context); }
};
using LibusbContextPtr = std::unique_ptr<libusb_context, LibusbContextDeleter>;

struct DeviceHandleCloser {
  void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
};
using DeviceHandlePtr = std::unique_ptr<libusb_device_handle, DeviceHandleCloser>;

// The first language the device offers, as string descriptor 0 lists them.
std::uint16_t FirstLanguage(libusb_device_handle* handle) {
  std::array<unsigned char, 4> languages{};
  const int length = libusb_get_string_descriptor(handle, 0, 0, languages.data(), languages.size());
  return length == 4 ? static_cast<std::uint16_t>(languages[2] | (languages[3] << 8)) : 0;
}

// The string descriptor in the device's first language, its UTF-16 characters mapped to the bytes
// the records carry.
std::string ReadStringDescriptor(libusb_device_handle* handle, std::uint8_t index) {
  if (index == 0) {
    return {};
  }
  std::array<unsigned char, 255> descriptor{};
  const int length = libusb_get_string_descriptor(handle, index, FirstLanguage(handle), descriptor.data(),
                                                  descriptor.size());
  if (length < 2 || descriptor[1] != LIBUSB_DT_STRING) {
    return {};
  }
  std::u16string text;
  for (int i = 2; i + 1 < std::min<int>(length, descriptor[0]); i += 2) {
    text.push_back(static_cast<char16_t>(descriptor[i] | (descriptor[i + 1] << 8)));
  }
  return Latin1FromUtf16(text);
}

// The kernel's copy of the product string, readable without opening the device.
std::string SysfsProduct(const std::filesystem::path& sysfsDevices, std::uint8_t bus,
                         std::span<const std::uint8_t> portPath) {
  std::ifstream file(sysfsDevices / UsbDeviceSysfsName(bus, portPath) / "product");
  std::string text;
  std::getline(file, text);
  return Latin1FromUtf8(text);
}

// A program holding a channel through libusb has the interface bound to the kernel's "usbfs"
// driver, whichever process it is; the kernel serial driver on a free channel does not count.
bool InterfaceHeldByProgram(const std::filesystem::path& sysfsDevices, std::uint8_t bus,
                            std::span<const std::uint8_t> portPath, unsigned interfaceNumber) {
  const std::filesystem::path driver = sysfsDevices /
                                       UsbInterfaceSysfsName(bus, portPath, interfaceNumber) /
                                       "driver";
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(driver, error);
  return !error && target.filename() == "usbfs";
}

struct ScannedDevice {
  std::vector<std::uint8_t> portPath;
  UsbBridgeDevice facts;
};

ScannedDevice Describe(libusb_device* device, const libusb_device_descriptor& descriptor,
                       const std::filesystem::path& sysfsDevices, AccessProblemLog& accessProblems) {
  ScannedDevice scanned;
  UsbBridgeDevice& facts = scanned.facts;
  facts.bus = libusb_get_bus_number(device);
  facts.address = libusb_get_device_address(device);
  facts.productId = descriptor.idProduct;
  facts.bcdDevice = descriptor.bcdDevice;
  facts.highSpeed = libusb_get_device_speed(device) >= LIBUSB_SPEED_HIGH;

  std::array<std::uint8_t, kMaxPortPathLength> ports{};
  const int depth = libusb_get_port_numbers(device, ports.data(), kMaxPortPathLength);
  scanned.portPath.assign(ports.begin(), ports.begin() + std::max(depth, 0));

  libusb_device_handle* rawHandle = nullptr;
  const int openResult = libusb_open(device, &rawHandle);
  if (openResult == LIBUSB_SUCCESS) {
    const DeviceHandlePtr handle(rawHandle);
    facts.stringsReadable = true;
    facts.serialNumber = ReadStringDescriptor(handle.get(), descriptor.iSerialNumber);
    facts.description = ReadStringDescriptor(handle.get(), descriptor.iProduct);
  } else if (openResult == LIBUSB_ERROR_ACCESS) {
    // Listed by name, so that the user sees the adapter in use.
    facts.description = SysfsProduct(sysfsDevices, facts.bus, scanned.portPath);
    accessProblems.NoteNoAccess(facts.bus, facts.address);
  }

  const unsigned channels = ChannelCountOf(DeviceTypeOf(facts.bcdDevice));
  for (unsigned channel = 0; channel < channels; ++channel) {
    if (InterfaceHeldByProgram(sysfsDevices, facts.bus, scanned.portPath, channel)) {
      facts.claimedChannels |= static_cast<std::uint8_t>(1u << channel);
    }
  }
  return scanned;
}

}  // namespace

UsbDeviceList::UsbDeviceList(libusb_context* context) {
  const ssize_t count = libusb_get_device_list(context, &devices_);
  count_ = count > 0 ? static_cast<std::size_t>(count) : 0;
}

UsbDeviceList::~UsbDeviceList() {
  if (devices_ != nullptr) {
    libusb_free_device_list(devices_, 1);
  }
}

libusb_device* UsbDeviceList::Find(std::uint8_t bus, std::uint8_t address) const {
  for (libusb_device* device : Devices()) {
    if (libusb_get_bus_number(device) == bus && libusb_get_device_address(device) == address) {
      return device;
    }
  }
  return nullptr;
}

std::string UsbDeviceSysfsName(std::uint8_t bus, std::span<const std::uint8_t> portPath) {
  std::string name = std::to_string(bus) + "-";
  for (std::size_t i = 0; i < portPath.size(); ++i) {
    if (i != 0) name += '.';
    name += std::to_string(portPath[i]);
  }
  return name;
}

std::string UsbInterfaceSysfsName(std::uint8_t bus, std::span<const std::uint8_t> portPath,
                                  unsigned interfaceNumber) {
  return UsbDeviceSysfsName(bus, portPath) + ":" + std::to_string(kConfigurationValue) + "." +
         std::to_string(interfaceNumber);
}

std::vector<UsbBridgeDevice> ScanUsbBridges(const std::filesystem::path& sysfsDevices,
                                            AccessProblemLog& accessProblems) {
  // A context per scan: a USB subsystem that appears later (a container given the bus, a module
  // loaded) is picked up by the next scan.
  libusb_context* rawContext = nullptr;
  if (libusb_init(&rawContext) != LIBUSB_SUCCESS) {
    return {};
  }
  const LibusbContextPtr context(rawContext);
  const UsbDeviceList list(context.get());

  std::vector<ScannedDevice> scanned;
  for (libusb_device* device : list.Devices()) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS &&
        descriptor.idVendor == kFtdiVendorId) {
      scanned.push_back(Describe(device, descriptor, sysfsDevices, accessProblems));
    }
  }
  std::sort(scanned.begin(), scanned.end(), [](const ScannedDevice& a, const ScannedDevice& b) {
    return std::tie(a.facts.bus, a.portPath) < std::tie(b.facts.bus, b.portPath);
  });

  std::vector<UsbBridgeDevice> devices;
  for (ScannedDevice& device : scanned) {
    devices.push_back(std::move(device.facts));
  }
  return devices;
}

}  // namespace d2xx::ftdi

/*
 * Plays one USB device for the fake libusb. It builds the device, configuration and string
 * descriptors from its DeviceDescription and records which libusb handle has claimed each
 * interface. It mirrors each interface's driver binding as a symlink in the sysfs folder. Control
 * requests and bulk transfers are routed to the FtdiChannel that Claim creates and Release drops,
 * so transfers on a channel work only between those two calls. mutex_ guards the owners, the
 * channels and the fault flags, while the channel calls run outside it on a shared copy. Test
 * hooks inject denied access, silent control requests and a failing release.
 */
#include "tests/usb_bench/fake_libusb/usb_device.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fake_usb {
namespace {

// The value of the only configuration; it also appears in each interface's sysfs name.
constexpr std::uint8_t kConfigurationValue = 1;
constexpr std::uint16_t kLanguageEnglishUs = 0x0409;
// String indexes that DeviceDescriptor advertises and StringDescriptor answers; index 0 is the
// language list.
enum StringIndex : std::uint8_t { kLanguages = 0, kManufacturer = 1, kProduct = 2, kSerial = 3 };

// Vendor requests are passed to a channel, and standard device-to-host requests are answered only
// for string descriptors.
constexpr std::uint8_t kVendorOut = int{LIBUSB_REQUEST_TYPE_VENDOR} | int{LIBUSB_RECIPIENT_DEVICE} | int{LIBUSB_ENDPOINT_OUT};
constexpr std::uint8_t kStandardIn = int{LIBUSB_REQUEST_TYPE_STANDARD} | int{LIBUSB_RECIPIENT_DEVICE} | int{LIBUSB_ENDPOINT_IN};

// The device name is the bus, then the dotted port path: bus 1 with path {1, 4} gives "1-1.4".
std::string DeviceName(const DeviceDescription& description) {
  std::string name = std::to_string(description.bus) + "-";
  for (std::size_t i = 0; i < description.portPath.size(); ++i) {
    if (i != 0) name += '.';
    name += std::to_string(description.portPath[i]);
  }
  return name;
}

std::string InterfaceName(const DeviceDescription& description, unsigned interface) {
  // Interface 1 of device "1-1.4" becomes "1-1.4:1.1".
  return DeviceName(description) + ":" + std::to_string(kConfigurationValue) + "." + std::to_string(interface);
}

// The kernel keeps its copies of the device's strings in UTF-8 (characters of the basic plane only
// here).
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) {
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

// Endpoints of channel n: bulk IN 0x81 + 2n, bulk OUT 0x02 + 2n.
unsigned ChannelOfEndpoint(std::uint8_t endpoint) { return ((endpoint & 0x0F) - 1) / 2; }

}  // namespace

UsbDevice::UsbDevice(DeviceDescription description, std::uint8_t address, std::shared_ptr<BridgeChip> chip,
                     std::filesystem::path sysfsDevices)
    : description_(std::move(description)),
      address_(address),
      chip_(std::move(chip)),
      sysfsDevices_(std::move(sysfsDevices)) {
  // The folder is named from the bus and port path only, so two descriptions with the same path
  // share one folder.
  const std::filesystem::path folder = sysfsDevices_ / DeviceName(description_);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "product") << Utf8(description_.product) << '\n';
  // Bind expects mutex_ to be held; no other thread can reach the device yet, but the lock keeps
  // that contract.
  std::lock_guard lock(mutex_);
  for (unsigned channel = 0; channel < description_.channels; ++channel) {
    // Each interface starts bound the way the kernel would leave it at plug-in: to usbfs if
    // another program holds the channel, otherwise to the serial driver.
    Bind(channel, chip_->HeldElsewhere(channel) ? Driver::Usbfs : Driver::SerialPort);
  }
}

void UsbDevice::Bind(unsigned interface, Driver driver) {
  const std::filesystem::path folder = sysfsDevices_ / InterfaceName(description_, interface);
  std::filesystem::create_directories(folder);
  // The old link must go first, because create_directory_symlink throws when the name already
  // exists. Removing a link that is not there is not an error.
  std::filesystem::remove(folder / "driver");
  if (driver == Driver::None) return;
  const char* name = driver == Driver::Usbfs ? "usbfs" : "ftdi_sio";
  // The relative target resolves from the interface folder to <root>/bus/usb/drivers/<name>.
  std::filesystem::create_directory_symlink(std::filesystem::path("../../../../bus/usb/drivers") / name,
                                            folder / "driver");
}

libusb_device_descriptor UsbDevice::DeviceDescriptor() const {
  libusb_device_descriptor descriptor{};
  descriptor.bLength = LIBUSB_DT_DEVICE_SIZE;
  descriptor.bDescriptorType = LIBUSB_DT_DEVICE;
  descriptor.bcdUSB = 0x0200;
  descriptor.bMaxPacketSize0 = 64;
  descriptor.idVendor = 0x0403;
  descriptor.idProduct = description_.productId;
  descriptor.bcdDevice = description_.bcdDevice;
  descriptor.iManufacturer = kManufacturer;
  descriptor.iProduct = kProduct;
  // A device without a serial reports string index 0, which in USB means there is no string.
  descriptor.iSerialNumber = description_.serial.empty() ? 0 : kSerial;
  descriptor.bNumConfigurations = 1;
  return descriptor;
}

// Each channel gets one interface with one setting, and its two endpoints sit next to each other
// in one shared array; libusb_free_config_descriptor depends on this layout. Channel 1, for
// example, gets IN 0x83 and OUT 0x04.
libusb_config_descriptor* UsbDevice::NewConfigDescriptor() const {
  const unsigned count = description_.channels;
  auto* config = new libusb_config_descriptor{};
  auto* interfaces = new libusb_interface[count]{};
  auto* settings = new libusb_interface_descriptor[count]{};
  auto* endpoints = new libusb_endpoint_descriptor[2 * count]{};
  for (unsigned i = 0; i < count; ++i) {
    libusb_endpoint_descriptor* pair = endpoints + 2 * i;
    for (int e = 0; e < 2; ++e) {
      pair[e].bLength = LIBUSB_DT_ENDPOINT_SIZE;
      pair[e].bDescriptorType = LIBUSB_DT_ENDPOINT;
      pair[e].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
      // 512 bytes at high speed and 64 at full speed, the same packet size Claim gives the
      // FtdiChannel.
      pair[e].wMaxPacketSize = description_.highSpeed ? 512 : 64;
    }
    pair[0].bEndpointAddress = static_cast<std::uint8_t>(0x81 + 2 * i);
    pair[1].bEndpointAddress = static_cast<std::uint8_t>(0x02 + 2 * i);
    settings[i].bLength = LIBUSB_DT_INTERFACE_SIZE;
    settings[i].bDescriptorType = LIBUSB_DT_INTERFACE;
    settings[i].bInterfaceNumber = static_cast<std::uint8_t>(i);
    settings[i].bNumEndpoints = 2;
    settings[i].bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
    settings[i].endpoint = pair;
    interfaces[i].altsetting = settings + i;
    interfaces[i].num_altsetting = 1;
  }
  config->bLength = LIBUSB_DT_CONFIG_SIZE;
  config->bDescriptorType = LIBUSB_DT_CONFIG;
  config->bNumInterfaces = static_cast<std::uint8_t>(count);
  config->bConfigurationValue = kConfigurationValue;
  config->interface = interfaces;
  return config;
}

int UsbDevice::Open() const {
  std::lock_guard lock(mutex_);
  // The unplugged check comes first, so a pulled-out device reports LIBUSB_ERROR_NO_DEVICE even
  // while access is denied.
  if (!IsPlugged()) return LIBUSB_ERROR_NO_DEVICE;
  return accessDenied_ ? LIBUSB_ERROR_ACCESS : LIBUSB_SUCCESS;
}

int UsbDevice::Claim(const void* owner, int interface, bool autoDetach) {
  std::lock_guard lock(mutex_);
  if (!IsPlugged()) return LIBUSB_ERROR_NO_DEVICE;
  if (interface < 0 || static_cast<unsigned>(interface) >= description_.channels) return LIBUSB_ERROR_NOT_FOUND;
  const auto channel = static_cast<unsigned>(interface);
  // A repeated claim by the same handle succeeds without reopening the port.
  if (owners_[channel] == owner) return LIBUSB_SUCCESS;
  if (owners_[channel] != nullptr || chip_->HeldElsewhere(channel)) return LIBUSB_ERROR_BUSY;
  // The kernel serial driver holds a free channel until it is detached.
  if (!autoDetach) return LIBUSB_ERROR_BUSY;
  std::unique_ptr<d2xx::Port> port;
  if (chip_->OpenChannel(channel, port) != d2xx::kOk) return LIBUSB_ERROR_BUSY;
  // A bcdDevice of 0x0700 or more selects the high-speed baud decoding.
  channels_[channel] = std::make_shared<FtdiChannel>(std::move(port), description_.bcdDevice >= 0x0700,
                                                     description_.highSpeed ? 512u : 64u);
  owners_[channel] = owner;
  Bind(channel, Driver::Usbfs);
  return LIBUSB_SUCCESS;
}

// The claim and the channel are dropped even on a pulled-out device, so closing a handle
// afterwards leaves nothing held. Only a plugged device is rebound. The injected failure is
// returned after rebinding, so the release takes effect although it reports LIBUSB_ERROR_IO.
int UsbDevice::Release(const void* owner, int interface, bool reattach) {
  std::lock_guard lock(mutex_);
  if (interface < 0 || static_cast<unsigned>(interface) >= description_.channels ||
      owners_[static_cast<unsigned>(interface)] != owner) {
    return LIBUSB_ERROR_NOT_FOUND;
  }
  const auto channel = static_cast<unsigned>(interface);
  owners_[channel] = nullptr;
  channels_[channel].reset();
  if (!IsPlugged()) return LIBUSB_ERROR_NO_DEVICE;
  Bind(channel, reattach ? Driver::SerialPort : Driver::None);
  if (failNextRelease_) {
    failNextRelease_ = false;
    return LIBUSB_ERROR_IO;
  }
  return LIBUSB_SUCCESS;
}

void UsbDevice::ReleaseAll(const void* owner) {
  // Goes through every possible channel. Channels this owner does not hold return
  // LIBUSB_ERROR_NOT_FOUND, which is ignored, and the released interfaces are left unbound.
  for (unsigned channel = 0; channel < kMaxChannels; ++channel) Release(owner, static_cast<int>(channel), false);
}

// Returns at once unless requests are silent. A zero timeout waits with no limit, as in libusb.
// The loop wakes on SetControlSilent's notify, or every 5 ms to notice a pull-out; on a pull-out
// it returns true so the caller reports LIBUSB_ERROR_NO_DEVICE. With a timeout of 100 and silence
// kept up, it returns false after about 100 ms.
bool UsbDevice::WaitForControlAnswer(std::unique_lock<std::mutex>& lock, unsigned timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (controlSilent_ && IsPlugged()) {
    if (timeoutMs != 0 && std::chrono::steady_clock::now() >= deadline) return false;
    // Pulling the plug is not announced: look again now and then.
    controlAnswered_.wait_for(lock, std::chrono::milliseconds(5));
  }
  return true;
}

int UsbDevice::Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                       unsigned char* data, std::uint16_t length, unsigned timeoutMs) {
  std::shared_ptr<FtdiChannel> channel;
  {
    std::unique_lock lock(mutex_);
    if (!WaitForControlAnswer(lock, timeoutMs)) return LIBUSB_ERROR_TIMEOUT;
    if (!IsPlugged()) return LIBUSB_ERROR_NO_DEVICE;
    // The high byte of value is the descriptor type and the low byte its index: 0x0302 asks for
    // the product string.
    if (requestType == kStandardIn && request == LIBUSB_REQUEST_GET_DESCRIPTOR && (value >> 8) == LIBUSB_DT_STRING) {
      return StringDescriptor(static_cast<std::uint8_t>(value), data, length);
    }
    if (requestType != kVendorOut) return LIBUSB_ERROR_PIPE;
    // The low byte of the index names the channel: 1 = A, 2 = B, ...
    const unsigned addressed = (index & 0xFFu) - 1;
    if (addressed >= description_.channels) return LIBUSB_ERROR_PIPE;
    // The copy is taken under the lock so the channel outlives a Release that happens while its
    // call runs unlocked.
    channel = channels_[addressed];
  }
  // This fake serves only channels that a program has claimed.
  if (!channel) return LIBUSB_ERROR_PIPE;
  return Outcome(channel->Control(request, value, index));
}

int UsbDevice::Bulk(std::uint8_t endpoint, unsigned char* data, int length, int* transferred, unsigned timeoutMs) {
  *transferred = 0;
  const unsigned index = ChannelOfEndpoint(endpoint);
  // IN 0x83 and OUT 0x04 both map to channel 1 ((3 - 1) / 2 and (4 - 1) / 2).
  if (index >= description_.channels) return LIBUSB_ERROR_NOT_FOUND;
  const std::shared_ptr<FtdiChannel> channel = ClaimedChannel(index);
  // A pulled-out device reports LIBUSB_ERROR_NO_DEVICE before an unclaimed channel can report
  // LIBUSB_ERROR_NOT_FOUND.
  if (!IsPlugged()) return LIBUSB_ERROR_NO_DEVICE;
  if (!channel) return LIBUSB_ERROR_NOT_FOUND;
  if (endpoint & LIBUSB_ENDPOINT_IN) {
    // The count rises before the transfer runs, so a test can see a read under way while it is
    // still waiting.
    ++bulkInTransfers_[index];
    return Outcome(channel->BulkIn(data, length, *transferred, timeoutMs));
  }
  return Outcome(channel->BulkOut(data, length, *transferred));
}

std::shared_ptr<FtdiChannel> UsbDevice::ClaimedChannel(unsigned channel) const {
  std::lock_guard lock(mutex_);
  return channels_[channel];
}

int UsbDevice::Outcome(int result) const {
  // Only failures are rewritten; a transfer that succeeded stays a success even if the plug was
  // pulled meanwhile.
  return result != LIBUSB_SUCCESS && !IsPlugged() ? LIBUSB_ERROR_NO_DEVICE : result;
}

int UsbDevice::StringDescriptor(std::uint8_t index, unsigned char* data, std::uint16_t length) const {
  std::u16string text;
  switch (index) {
    case kLanguages: text = std::u16string(1, kLanguageEnglishUs); break;
    case kManufacturer: text = description_.manufacturer; break;
    case kProduct: text = description_.product; break;
    case kSerial: text = description_.serial; break;
    default: return LIBUSB_ERROR_PIPE;
  }
  // bLength, bDescriptorType, then UTF-16LE code units.
  const std::size_t size = std::min<std::size_t>(2 + 2 * text.size(), 255);
  std::vector<unsigned char> descriptor(size);
  descriptor[0] = static_cast<unsigned char>(size);
  descriptor[1] = LIBUSB_DT_STRING;
  for (std::size_t i = 0; 2 + 2 * i + 1 < size; ++i) {
    descriptor[2 + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
    descriptor[3 + 2 * i] = static_cast<unsigned char>(text[i] >> 8);
  }
  // The reply is cut to the caller's buffer while bLength still states the full size; a length of
  // 2 returns only the header.
  const std::size_t copied = std::min<std::size_t>(size, length);
  std::memcpy(data, descriptor.data(), copied);
  return static_cast<int>(copied);
}

void UsbDevice::DenyAccess(bool denied) {
  std::lock_guard lock(mutex_);
  accessDenied_ = denied;
}

void UsbDevice::SetControlSilent(bool silent) {
  {
    std::lock_guard lock(mutex_);
    controlSilent_ = silent;
  }
  // The notify comes after unlocking and wakes waiting requests, so lifting the silence lets them
  // go on at once.
  controlAnswered_.notify_all();
}

void UsbDevice::FailNextRelease() {
  std::lock_guard lock(mutex_);
  failNextRelease_ = true;
}

// Read without mutex_, since the counters are atomic; at() throws std::out_of_range for a channel
// of kMaxChannels or more.
int UsbDevice::BulkInTransfers(unsigned channel) const { return bulkInTransfers_.at(channel); }

}  // namespace fake_usb

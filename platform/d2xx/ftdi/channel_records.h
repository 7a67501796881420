// How the vendor driver presents a USB bridge device: one device-information record per channel.
//
// libusb and libftdi see one USB device per chip; the bridges expect the vendor driver's view, in
// which each channel of a multi-channel chip is a device of its own with its own serial number.
// This mapping is kept free of libusb so that it can be checked against made-up descriptors.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d2xx/d2xx.h"

namespace d2xx::ftdi {

inline constexpr std::uint16_t kFtdiVendorId = 0x0403;

// What enumeration learns about one USB device carrying the FTDI vendor id.
struct UsbBridgeDevice {
  std::uint8_t bus = 0;
  std::uint8_t address = 0;
  std::uint16_t productId = 0;
  std::uint16_t bcdDevice = 0;       // the chip generation
  bool highSpeed = false;            // the speed the device runs at on this bus
  bool stringsReadable = false;      // false when this user may not open the device
  std::string serialNumber;          // as stored in the chip's EEPROM, without a channel letter
  std::string description;           // the product string, without a channel letter
  std::uint8_t claimedChannels = 0;  // bit n set: some program holds channel n, this one too
  std::uint8_t channelsOpenHere = 0; // bit n set: this program holds channel n
};

// Where one channel lives on the USB; carried in the record's LocationId so that opening by list
// index finds the device and interface the list showed.
struct ChannelLocation {
  std::uint8_t bus = 0;
  std::uint8_t address = 0;
  std::uint8_t channel = 0;  // 0 = A, 1 = B, ...
  friend auto operator<=>(const ChannelLocation&, const ChannelLocation&) = default;
};

std::uint32_t LocationIdOf(const ChannelLocation& location);
ChannelLocation ChannelLocationOf(std::uint32_t locationId);

std::uint32_t DeviceTypeOf(std::uint16_t bcdDevice);
unsigned ChannelCountOf(std::uint32_t deviceType);

// Appends the records of all channels of `device`, channel A first.
void AppendChannelRecords(const UsbBridgeDevice& device, std::vector<DeviceInfoRecord>& records);

}  // namespace d2xx::ftdi

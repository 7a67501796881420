#include "platform/d2xx/ftdi/channel_records.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace d2xx::ftdi {
namespace {

// Copies `base` followed by `suffix` into a NUL-terminated field, shortening `base` rather than the
// suffix so that the channels of one chip never end up with the same text.
template <std::size_t N>
void FillText(char (&field)[N], std::string_view base, std::string_view suffix) {
  std::memset(field, 0, N);
  const std::size_t baseLength = std::min(base.size(), N - 1 - suffix.size());
  std::memcpy(field, base.data(), baseLength);
  std::memcpy(field + baseLength, suffix.data(), suffix.size());
}

bool IsSet(std::uint8_t channels, unsigned channel) { return (channels >> channel) & 1u; }

}  // namespace

std::uint32_t LocationIdOf(const ChannelLocation& location) {
  return (std::uint32_t{location.bus} << 16) | (std::uint32_t{location.address} << 8) |
         location.channel;
}

ChannelLocation ChannelLocationOf(std::uint32_t locationId) {
  return {static_cast<std::uint8_t>(locationId >> 16), static_cast<std::uint8_t>(locationId >> 8),
          static_cast<std::uint8_t>(locationId)};
}

std::uint32_t DeviceTypeOf(std::uint16_t bcdDevice) {
  switch (bcdDevice) {
    case 0x0200: return kTypeAM;
    case 0x0400: return kTypeBM;
    case 0x0500: return kType2232C;
    case 0x0600: return kType232R;
    case 0x0700: return kType2232H;
    case 0x0800: return kType4232H;
    case 0x0900: return kType232H;
    default: return kTypeUnknown;
  }
}

unsigned ChannelCountOf(std::uint32_t deviceType) {
  switch (deviceType) {
    case kType2232C:
    case kType2232H: return 2;
    case kType4232H: return 4;
    default: return 1;
  }
}

void AppendChannelRecords(const UsbBridgeDevice& device, std::vector<DeviceInfoRecord>& records) {
  const std::uint32_t type = DeviceTypeOf(device.bcdDevice);
  const unsigned channels = ChannelCountOf(type);
  for (unsigned channel = 0; channel < channels; ++channel) {
    DeviceInfoRecord record{};
    record.Type = type;
    record.Id = (std::uint32_t{kFtdiVendorId} << 16) | device.productId;
    record.LocationId =
        LocationIdOf({device.bus, device.address, static_cast<std::uint8_t>(channel)});
    record.Flags = device.highSpeed ? std::uint32_t{kFlagHighSpeed} : 0;
    const bool openHere = IsSet(device.channelsOpenHere, channel);
    const bool heldElsewhere = IsSet(device.claimedChannels, channel) && !openHere;
    if (openHere || heldElsewhere) {
      record.Flags |= kFlagOpened;
    }
    // As the vendor driver does, a channel another program holds has no names; this program's own
    // keep theirs. The bridges list a record without a serial number as "in use".
    if (!heldElsewhere) {
      const char letter[] = {static_cast<char>('A' + channel), '\0'};
      const char spacedLetter[] = {' ', letter[0], '\0'};
      const bool lettered = channels > 1;
      if (device.stringsReadable) {
        FillText(record.SerialNumber, device.serialNumber, lettered ? letter : "");
      }
      if (!device.description.empty()) {
        FillText(record.Description, device.description, lettered ? spacedLetter : "");
      }
    }
    records.push_back(record);
  }
}

}  // namespace d2xx::ftdi

/*
 * Checks how AppendChannelRecords turns one USB bridge device into one DeviceInfoRecord per
 * channel. Device builds a readable bus 3, address 17 device, and Unreadable, Claimed, OpenHere
 * and NamedBySysfsOnly each change a copy to model missing permission, or channels held by other
 * programs or by this one. Each case lists the type, flags, serial and description expected for
 * every channel, and the shared test also checks the Id and the location that ChannelLocationOf
 * decodes. Further tests check that appending keeps earlier records and that the fields sit at
 * fixed byte offsets.
 */
#include "platform/d2xx/ftdi/channel_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace d2xx::ftdi {
namespace {

// The values one channel's record should hold; empty strings mean the record's text field should
// be empty.
struct ExpectedRecord {
  std::uint32_t type;
  std::uint32_t flags;
  std::string serial;
  std::string description;
};

struct RecordsCase {
  const char* name;
  UsbBridgeDevice device;
  std::vector<ExpectedRecord> expected;
};
// Lets gtest print only the case name when it reports a failure.
void PrintTo(const RecordsCase& c, std::ostream* os) { *os << c.name; }

// Strings are marked readable by default; the default serial and description are the ones the base
// cases expect with a channel letter added.
UsbBridgeDevice Device(std::uint16_t productId, std::uint16_t bcdDevice, bool highSpeed,
                       std::string serial = "FT5ABC12",
                       std::string description = "KELVOR - USB to SPI") {
  UsbBridgeDevice device;
  device.bus = 3;
  device.address = 17;
  device.productId = productId;
  device.bcdDevice = bcdDevice;
  device.highSpeed = highSpeed;
  device.stringsReadable = true;
  device.serialNumber = std::move(serial);
  device.description = std::move(description);
  return device;
}

// Models a device whose strings could not be read: the flag is cleared and both texts are emptied.
UsbBridgeDevice Unreadable(UsbBridgeDevice device) {
  device.stringsReadable = false;
  device.serialNumber.clear();
  device.description.clear();
  return device;
}

// Bit n of the mask marks channel n as held elsewhere, so 0b10 marks channel B.
UsbBridgeDevice Claimed(UsbBridgeDevice device, std::uint8_t channels) {
  device.claimedChannels = channels;
  return device;
}

// Channels this program holds are bound to usbfs like those of any other program.
UsbBridgeDevice OpenHere(UsbBridgeDevice device, std::uint8_t channels) {
  // The OR keeps any channels already claimed by others.
  device.claimedChannels |= channels;
  device.channelsOpenHere = channels;
  return device;
}

// Without permission only the kernel's copy of the product string can be read.
UsbBridgeDevice NamedBySysfsOnly(UsbBridgeDevice device) {
  device = Unreadable(device);
  device.description = "KELVOR - USB to SPI";
  return device;
}

// The dual-channel high-speed device that most cases start from.
const UsbBridgeDevice kDual2232H = Device(0x6010, 0x0700, true);
const std::string kName = "KELVOR - USB to SPI";

// Devices with several channels get their serial and description suffixed with the channel letter,
// while single-channel devices keep them unchanged. kFlagHighSpeed follows the port speed, not the
// chip. Channels held elsewhere are flagged as opened and lose their names, while channels open
// here keep them. An 18-character serial keeps 14 characters before its letter, and a 70-character
// description keeps 61 before " A".
const RecordsCase kCases[] = {
    {"FT2232H_TwoLetteredChannels",
     kDual2232H,
     {{kType2232H, kFlagHighSpeed, "FT5ABC12A", kName + " A"},
      {kType2232H, kFlagHighSpeed, "FT5ABC12B", kName + " B"}}},
    {"FT2232D_FullSpeed",
     Device(0x6010, 0x0500, false),
     {{kType2232C, 0, "FT5ABC12A", kName + " A"}, {kType2232C, 0, "FT5ABC12B", kName + " B"}}},
    {"FT4232H_FourChannels",
     Device(0x6011, 0x0800, true, "FT9", "Quad"),
     {{kType4232H, kFlagHighSpeed, "FT9A", "Quad A"},
      {kType4232H, kFlagHighSpeed, "FT9B", "Quad B"},
      {kType4232H, kFlagHighSpeed, "FT9C", "Quad C"},
      {kType4232H, kFlagHighSpeed, "FT9D", "Quad D"}}},
    {"FT232H_SingleChannelKeepsItsNames",
     Device(0x6014, 0x0900, true, "FTX1", "Single"),
     {{kType232H, kFlagHighSpeed, "FTX1", "Single"}}},
    {"FT232R", Device(0x6001, 0x0600, false, "A1B2", "UART"), {{kType232R, 0, "A1B2", "UART"}}},
    {"FT232BM", Device(0x6001, 0x0400, false, "B", "Old"), {{kTypeBM, 0, "B", "Old"}}},
    {"FT232AM", Device(0x6001, 0x0200, false, "C", "Older"), {{kTypeAM, 0, "C", "Older"}}},
    {"UnknownGeneration",
     Device(0x6015, 0x1000, false, "X", "Other"),
     {{kTypeUnknown, 0, "X", "Other"}}},
    {"HighSpeedChipOnFullSpeedPort",
     Device(0x6010, 0x0700, false),
     {{kType2232H, 0, "FT5ABC12A", kName + " A"}, {kType2232H, 0, "FT5ABC12B", kName + " B"}}},
    {"NoPermission_TypeWithoutNames",
     Unreadable(kDual2232H),
     {{kType2232H, kFlagHighSpeed, "", ""}, {kType2232H, kFlagHighSpeed, "", ""}}},
    {"ChannelBHeldElsewhere",
     Claimed(kDual2232H, 0b10),
     {{kType2232H, kFlagHighSpeed, "FT5ABC12A", kName + " A"},
      {kType2232H, kFlagHighSpeed | kFlagOpened, "", ""}}},
    {"ChannelAOpenHereKeepsItsNames",
     OpenHere(kDual2232H, 0b01),
     {{kType2232H, kFlagHighSpeed | kFlagOpened, "FT5ABC12A", kName + " A"},
      {kType2232H, kFlagHighSpeed, "FT5ABC12B", kName + " B"}}},
    {"NoPermission_NamedWithoutSerial",
     NamedBySysfsOnly(kDual2232H),
     {{kType2232H, kFlagHighSpeed, "", kName + " A"}, {kType2232H, kFlagHighSpeed, "", kName + " B"}}},
    {"LongTextsKeepTheirChannelLetter",
     Device(0x6010, 0x0700, true, "0123456789ABCDEFGH", std::string(70, 'd')),
     {{kType2232H, kFlagHighSpeed, "0123456789ABCDA", std::string(61, 'd') + " A"},
      {kType2232H, kFlagHighSpeed, "0123456789ABCDB", std::string(61, 'd') + " B"}}},
};

class ChannelRecords : public testing::TestWithParam<RecordsCase> {};

TEST_P(ChannelRecords, OneRecordPerChannelAsTheVendorDriverListsThem) {
  const RecordsCase& c = GetParam();
  std::vector<DeviceInfoRecord> records;
  AppendChannelRecords(c.device, records);

  ASSERT_EQ(records.size(), c.expected.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("channel " + std::to_string(i));
    const DeviceInfoRecord& record = records[i];
    EXPECT_EQ(record.Type, c.expected[i].type);
    EXPECT_EQ(record.Flags, c.expected[i].flags);
    EXPECT_EQ(std::string(record.SerialNumber), c.expected[i].serial);
    EXPECT_EQ(std::string(record.Description), c.expected[i].description);
    // The upper half of the Id is fixed and the product id fills the low 16 bits.
    EXPECT_EQ(record.Id, 0x04030000u | c.device.productId);
    // The location packs bus, address and channel index, so decoding it must give back 3, 17 and
    // the record's position within the device.
    EXPECT_EQ(ChannelLocationOf(record.LocationId),
              (ChannelLocation{c.device.bus, c.device.address, static_cast<std::uint8_t>(i)}));
  }
}

INSTANTIATE_TEST_SUITE_P(FakeDescriptors, ChannelRecords, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelRecordsAppend, KeepsTheRecordsOfEarlierDevices) {
  std::vector<DeviceInfoRecord> records;
  AppendChannelRecords(Device(0x6014, 0x0900, true, "FIRST", "One"), records);
  AppendChannelRecords(kDual2232H, records);

  // One record from the single-channel device plus two from the dual device; the new records come
  // after the old ones.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_STREQ(records[0].SerialNumber, "FIRST");
  EXPECT_STREQ(records[2].SerialNumber, "FT5ABC12B");
}

// The bridges read the record as raw bytes at fixed offsets, so check the bytes, not the fields.
TEST(ChannelRecordBytes, SitWhereTheBridgesReadThem) {
  std::vector<DeviceInfoRecord> records;
  AppendChannelRecords(kDual2232H, records);
  unsigned char bytes[100];
  // The record must be exactly 100 bytes.
  ASSERT_EQ(sizeof(records[1]), sizeof(bytes));
  std::memcpy(bytes, &records[1], sizeof(bytes));

  // Flags and type are 32-bit fields whose value sits in the first byte, as on a little-endian
  // layout with values below 256.
  const unsigned char flags[4] = {kFlagHighSpeed, 0, 0, 0};
  const unsigned char type[4] = {kType2232H, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes + 0, flags, 4), 0);
  EXPECT_EQ(std::memcmp(bytes + 4, type, 4), 0);
  // The ten bytes compared include the NUL after the nine characters of the serial, which starts
  // at offset 16.
  EXPECT_EQ(std::memcmp(bytes + 16, "FT5ABC12B", 10), 0);
  // The description starts at offset 32, and its 21 characters plus the NUL make 22 bytes.
  EXPECT_EQ(std::memcmp(bytes + 32, "KELVOR - USB to SPI B", 22), 0);
  // No stray bytes after the terminating NUL, in the text fields or the handle slot.
  for (std::size_t i = 16 + 10; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << "offset " << i;
  // This range runs to the end of the record, so it also covers the handle slot after the
  // description.
  for (std::size_t i = 32 + 22; i < 100; ++i) EXPECT_EQ(bytes[i], 0) << "offset " << i;
}

}  // namespace
}  // namespace d2xx::ftdi

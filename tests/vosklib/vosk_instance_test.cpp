// CVOSK without a transfer: library exports, version record, adapter list, device search and
// error texts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/vosklib/support/bridge_test_support.h"
#include "vosklib/vosk.h"

namespace {

using bridge_test::BridgePtr;
using bridge_test::SimulatedBus;

TEST(VoskLibrary, ExportsItsEntryPointsByName) {
  void* library = dlopen(VOSKLIB_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto* create = reinterpret_cast<CVOSK* (*)()>(dlsym(library, "CVOSK_CreateInstance"));
  auto* version = reinterpret_cast<bridge::VersionResult (*)(bridge::DllVersionInfo*)>(
      dlsym(library, "CVOSK_DllGetVersion"));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(version, nullptr);

  CVOSK* bridge = create();
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->IsDeviceOpen(), 0);
  bridge->DestroyInstance();
  dlclose(library);
}

TEST(VoskLibrary, ReportsFileVersionOnlyIntoARecordOfTheRightSize) {
  bridge::DllVersionInfo record{20, 0, 0, 0, 0};
  EXPECT_EQ(CVOSK_DllGetVersion(&record), 0);
  EXPECT_EQ(record.MajorVersion, 1u);
  EXPECT_EQ(record.MinorVersion, 2u);
  EXPECT_EQ(record.BuildNumber, 3u);
  EXPECT_EQ(record.PlatformId, 1u);

  bridge::DllVersionInfo tooSmall{16, 0xCC, 0xCC, 0xCC, 0xCC};
  EXPECT_EQ(static_cast<std::uint32_t>(CVOSK_DllGetVersion(&tooSmall)), 0x80070057u);
  EXPECT_EQ(tooSmall.MajorVersion, 0xCCu);
  EXPECT_EQ(tooSmall.PlatformId, 0xCCu);
}

TEST(VoskDeviceList, ListsEachChannelOfTheAdapterAsADevice) {
  SimulatedBus bus;
  BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());
  _VOSK_DEVLIST list;
  ASSERT_EQ(vosk->CreateFTDIDeviceList(&list), 0u);
  ASSERT_EQ(list.NumDevices, 2u);
  EXPECT_STREQ(list.DeviceInfo[0].SerialNumber, "SX240001A");
  EXPECT_STREQ(list.DeviceInfo[1].SerialNumber, "SX240001B");
  EXPECT_EQ(list.DeviceInfo[0].Type, 6u);
  EXPECT_EQ(vosk->SearchFTDIDevice("SX240001B", &list), 1);

  vosk->DeleteFTDIDevicesList(&list);
  EXPECT_EQ(list.NumDevices, 0u);
  EXPECT_EQ(list.DeviceInfo, nullptr);
  vosk->DeleteFTDIDevicesList(&list);
  EXPECT_EQ(list.NumDevices, 0u);
}

TEST(VoskDeviceList, WithoutAdaptersIsEmptyAndFindsNothing) {
  SimulatedBus bus{sim::Scenario{}};
  BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());
  _VOSK_DEVLIST list;
  ASSERT_EQ(vosk->CreateFTDIDeviceList(&list), 0u);
  EXPECT_EQ(list.NumDevices, 0u);
  EXPECT_EQ(vosk->SearchFTDIDevice("SX240001A", &list), -1);
  EXPECT_EQ(vosk->OpenBySN("SX240001A", &list, 2, 0x08), 194u);
  vosk->DeleteFTDIDevicesList(&list);
}

TEST(VoskDeviceList, DeletingANeverFilledListOnlyClearsTheCount) {
  BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());
  _VOSK_DEVLIST list{7, nullptr};
  vosk->DeleteFTDIDevicesList(&list);
  EXPECT_EQ(list.NumDevices, 0u);
  EXPECT_EQ(list.DeviceInfo, nullptr);
}

d2xx::DeviceInfoRecord Record(const char* serial, std::uint32_t type) {
  d2xx::DeviceInfoRecord record{};
  record.Type = type;
  std::strncpy(record.SerialNumber, serial, sizeof record.SerialNumber - 1);
  return record;
}

TEST(VoskDeviceSearch, TakesTheFirstExactMatchAndChecksItsTypeForMpsse) {
  d2xx::DeviceInfoRecord records[] = {
      Record("T4", 4), Record("T5", 5), Record("T6", 6),  Record("T7", 7),
      Record("T8", 8), Record("T0", 0), Record("DUP", 5), Record("DUP", 6),
  };
  _VOSK_DEVLIST list{static_cast<std::uint32_t>(std::size(records)), records};
  BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());

  const struct {
    const char* serial;
    int expected;
  } cases[] = {
      {"T4", 0}, {"T5", -2}, {"T6", 2}, {"T7", 3}, {"T8", 4}, {"T0", -2},
      // The first record with the serial decides; case and the whole serial matter.
      {"DUP", -2}, {"t4", -1}, {"T", -1}, {"T44", -1}, {"", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vosk->SearchFTDIDevice(c.serial, &list), c.expected) << c.serial;
  }
  list.NumDevices = 0;
  EXPECT_EQ(vosk->SearchFTDIDevice("T4", &list), -1);
}

std::string Description(const CVOSK& vosk, d2xx::Status code) {
  char text[255];
  vosk.GetErrorDescription(code, text, sizeof text);
  return text;
}

TEST(VoskErrorText, NamesEveryStatus) {
  BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());
  const struct {
    d2xx::Status code;
    const char* text;
  } cases[] = {
      {0, "No error\r\n"},
      {192, "Error while creating device List.\r\n"},
      {193, "Device already open.\r\n"},
      {194, "No device with the specified device name found.\r\n"},
      {195, "No device open.\r\n"},
      {196, "Device Mode MPSSE not supportet\r\n"},
      {197, "Device-Mode MPSSE cannot be activated\r\n"},
      {198, "The adapter's answer was incomplete (read time-out).\r\n"},
      {5, "Internal driver Error 0x05.\r\n"},
      {199, "Internal driver Error 0xC7.\r\n"},
      {0x1234, "Internal driver Error 0x1234.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Description(*vosk, c.code), c.text) << c.code;
}

TEST(VoskErrorText, StaysInsideTheBufferItIsGiven) {
  BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());
  const struct {
    d2xx::Status code;
    std::uint32_t size;
    const char* text;
  } cases[] = {
      {194, 11, "No device "},
      {5, 9, "Internal"},
      {0, 1, ""},
      {0, 11, "No error\r\n"},  // exactly fits with its NUL
  };
  for (const auto& c : cases) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    vosk->GetErrorDescription(c.code, buffer, c.size);
    EXPECT_STREQ(buffer, c.text) << c.code << " in " << c.size;
    EXPECT_EQ(buffer[c.size], '#') << c.code << " in " << c.size;
  }
  char untouched = '#';
  vosk->GetErrorDescription(0, &untouched, 0);
  EXPECT_EQ(untouched, '#');
}

}  // namespace

// CVOSKsw against the emulated adapter: exports, opening, the pin patterns of each transfer, real
// reads and writes of the Morva module over bit-bang, and the bounded answer collection.
#include "voskswlib/vosksw.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/vosklib/support/bridge_test_support.h"
#include "vosklib/vosk.h"

namespace {

using bridge_test::BridgePtr;
using bridge_test::Bytes;
using bridge_test::SimulatedBus;
using bridge_test::ToHex;
using Calls = std::vector<std::string>;

constexpr std::uint8_t kNoHwa = 255;
constexpr std::uint8_t kScratchRegister = 0x1C;  // any value reads back unchanged
constexpr std::uint32_t kRate = 9600;

// The SPI word a 36-byte pin pattern clocks out: the data pin at each rising clock edge.
std::string WordOf(const Bytes& pattern) {
  std::uint16_t word = 0;
  for (const std::uint8_t pins : pattern) {
    if (pins & 0x01) word = static_cast<std::uint16_t>(word << 1 | ((pins >> 1) & 1));
  }
  const Bytes bytes{static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
  return ToHex(bytes);
}

std::vector<std::string> WordsOf(const std::vector<Bytes>& writes) {
  std::vector<std::string> words;
  for (const Bytes& write : writes) {
    if (write.size() == 36) words.push_back(WordOf(write));
  }
  return words;
}

TEST(VoskswLibrary, ExportsItsEntryPointsAndReportsItsVersion) {
  void* library = dlopen(VOSKSWLIB_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto* create = reinterpret_cast<CVOSKsw* (*)()>(dlsym(library, "CVOSKsw_CreateInstance"));
  auto* version = reinterpret_cast<bridge::VersionResult (*)(bridge::DllVersionInfo*)>(
      dlsym(library, "CVOSKsw_DllGetVersion"));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(version, nullptr);

  bridge::DllVersionInfo record{20, 0, 0, 0, 0};
  EXPECT_EQ(version(&record), 0);
  EXPECT_EQ(record.MajorVersion, 1u);
  EXPECT_EQ(record.MinorVersion, 2u);
  EXPECT_EQ(record.BuildNumber, 1u);
  EXPECT_EQ(record.PlatformId, 1u);
  record.Size = 24;
  EXPECT_EQ(static_cast<std::uint32_t>(version(&record)), 0x80070057u);

  CVOSKsw* bridge = create();
  ASSERT_NE(bridge, nullptr);
  bridge->DestroyInstance();
  dlclose(library);
}

TEST(VoskswErrorText, Has196ForReadErrorsAndNo197) {
  BridgePtr<CVOSKsw> vosksw(CVOSKsw_CreateInstance());
  const struct {
    d2xx::Status code;
    const char* text;
  } cases[] = {
      {0, "No error\r\n"},
      {192, "Error while creating device List.\r\n"},
      {193, "Device already open.\r\n"},
      {194, "No device with the specified device name found.\r\n"},
      {195, "No device open.\r\n"},
      {196, "Error while reading data.\r\n"},
      {197, "Internal driver Error 0xC5.\r\n"},
      {5, "Internal driver Error 0x05.\r\n"},
  };
  for (const auto& c : cases) {
    char text[255];
    vosksw->GetErrorDescription(c.code, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.code;
  }
  char small[8] = "#######";
  vosksw->GetErrorDescription(196, small, 6);
  EXPECT_STREQ(small, "Error");
  EXPECT_EQ(small[6], '#');
}

// A type-8 adapter next to the default one.
sim::Scenario WithType8Adapter() {
  sim::Scenario scenario = sim::Scenario::Default();
  scenario.adapters.push_back(bridge_test::SingleChannelAdapter("T8", 8).adapters.front());
  return scenario;
}

TEST(VoskswOpen, DrivesOnlyChipTypesWithoutTheNeedForMpsse) {
  SimulatedBus bus{WithType8Adapter()};
  BridgePtr<CVOSKsw> vosksw(CVOSKsw_CreateInstance());
  BridgePtr<CVOSK> vosk(CVOSK_CreateInstance());
  _VOSK_DEVLIST list;
  ASSERT_EQ(vosk->CreateFTDIDeviceList(&list), 0u);
  EXPECT_EQ(vosksw->SearchFTDIDevice("SX240001B", &list), 1);
  EXPECT_EQ(vosksw->SearchFTDIDevice("T8", &list), -2);

  bus.Log().Clear();
  EXPECT_EQ(vosksw->OpenBySN("T8", &list, kRate), 195u);
  EXPECT_EQ(bus.Log().Calls(), Calls{});  // refused without an open attempt
  EXPECT_EQ(vosk->OpenBySN("T8", &list, 2, 0x08), 0u);
  vosk->DeleteFTDIDevicesList(&list);
}

struct SwBridge {
  BridgePtr<CVOSKsw> vosksw{CVOSKsw_CreateInstance()};
  _VOSKSW_DEVLIST list;

  SwBridge() { EXPECT_EQ(vosksw->CreateFTDIDeviceList(&list), 0u); }
  ~SwBridge() { vosksw->DeleteFTDIDevicesList(&list); }
  d2xx::Status Open(const char* serial = "SX240001B") {
    return vosksw->OpenBySN(serial, &list, kRate);
  }
};

TEST(VoskswOpen, ConfiguresTheChannelForBitBangAndLeavesItInNormalMode) {
  SimulatedBus bus;
  SwBridge bridge;
  ASSERT_EQ(bridge.Open(), 0u);
  EXPECT_EQ(bus.Log().Calls(), (Calls{"Open 1", "Reset", "Purge 3", "Latency 1", "Timeouts 500 500",
                                      "UsbParameters 4096 4096", "FlowControl 0100 00 00",
                                      "BitMode FF 00", "BaudRate 9600"}));
  EXPECT_EQ(bus.Channel('B').BaudRate(), kRate);
  EXPECT_EQ(bus.Channel('B').BitMode(), d2xx::kBitModeReset);
  EXPECT_EQ(bridge.vosksw->IsDeviceOpen(), 1);
}

TEST(VoskswOpen, ReportsAMissingSerialFirstThenAnOpenInstanceThenTheChipType) {
  SimulatedBus bus{WithType8Adapter()};
  const struct {
    const char* serial;
    bool alreadyOpen;
    d2xx::Status expected;
  } cases[] = {
      {"NOPE", false, 194}, {"NOPE", true, 194},      {"T8", false, 195},
      {"T8", true, 193},    {"SX240001B", true, 193},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + (c.alreadyOpen ? " open" : " closed"));
    SwBridge bridge;
    if (c.alreadyOpen) {
      ASSERT_EQ(bridge.Open(), 0u);
    }
    bus.Log().Clear();
    EXPECT_EQ(bridge.Open(c.serial), c.expected);
    EXPECT_EQ(bus.Log().Calls(), Calls{});
    EXPECT_EQ(bridge.vosksw->IsDeviceOpen(), c.alreadyOpen ? 1 : 0);
  }
}

TEST(VoskswOpen, EndsAtAFailingDriverCallWithItsStatus) {
  const char* steps[] = {"Reset",         "Purge 3",     "Latency",       "Timeouts",
                         "UsbParameters", "FlowControl", "BitMode FF 00", "BaudRate"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    SimulatedBus bus;
    SwBridge bridge;
    bus.Log().FailNext(step, 18);
    EXPECT_EQ(bridge.Open(), 18u);
    EXPECT_TRUE(bus.Log().Calls().back().starts_with(step));
    EXPECT_EQ(bridge.vosksw->IsDeviceOpen(), 1);
    EXPECT_EQ(bridge.vosksw->CloseDevice(), 0u);
  }
  SimulatedBus bus;
  SwBridge bridge;
  EXPECT_EQ(bridge.vosksw->OpenBySN("SX240001B", &bridge.list, 100), d2xx::kInvalidBaudRate);

  SwBridge second;
  EXPECT_EQ(second.Open(), 195u);  // the channel is taken
}

TEST(VoskswClose, ClosesOnce) {
  SimulatedBus bus;
  SwBridge bridge;
  ASSERT_EQ(bridge.Open(), 0u);
  bus.Log().Clear();
  EXPECT_EQ(bridge.vosksw->CloseDevice(), 0u);
  EXPECT_EQ(bus.Log().Calls(), (Calls{"BitMode FF 00", "Reset", "Close"}));
  EXPECT_FALSE(bus.Channel('B').IsOpen());
  EXPECT_EQ(bridge.vosksw->CloseDevice(), 195u);
}

TEST(VoskswClose, DestroyingAnOpenInstanceClosesItsChannel) {
  SimulatedBus bus;
  BridgePtr<CVOSKsw> vosksw(CVOSKsw_CreateInstance());
  _VOSKSW_DEVLIST list;
  ASSERT_EQ(vosksw->CreateFTDIDeviceList(&list), 0u);
  ASSERT_EQ(vosksw->OpenBySN("SX240001B", &list, kRate), 0u);
  vosksw->DeleteFTDIDevicesList(&list);
  vosksw.reset();
  EXPECT_FALSE(bus.Channel('B').IsOpen());
}

class VoskswTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(bridge.Open(), 0u);
    Forget();
  }
  void Forget() {
    bus.ClearTrace();
    bus.Log().Clear();
  }

  SimulatedBus bus;
  SwBridge bridge;
  CVOSKsw& vosksw = *bridge.vosksw;
};

TEST_F(VoskswTransfer, WriteRegister8SendsTwoWordPatternsInBitBangMode) {
  ASSERT_EQ(vosksw.WriteRegister8(0x0B, 0x20, kNoHwa), 0u);
  const std::string address =
      "00 02 03 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 02 03 "
      "00 01 02 03 02 03 00 08 08";
  const std::string data =
      "00 02 03 00 01 02 03 00 01 00 01 00 01 00 01 00 01 00 01 00 01 02 03 00 01 00 01 "
      "00 01 00 01 00 01 00 08 08";
  EXPECT_EQ(bus.Log().Calls(), (Calls{"Purge 1", "BitMode FB 01", "Write " + address,
                                      "Write " + data, "BitMode FF 00"}));
  const auto writes = bus.Writes('B');
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(ToHex(writes[0]), address);
  EXPECT_EQ(ToHex(writes[1]), data);
  EXPECT_EQ(bus.Channel('B').BitMode(), d2xx::kBitModeReset);
}

TEST_F(VoskswTransfer, WideWritesGoByteByByteWithoutHardwareAddress) {
  const struct {
    const char* name;
    std::function<d2xx::Status(CVOSKsw&)> write;
    std::vector<std::string> words;
  } cases[] = {
      {"WriteRegister8 with HWA 5",
       [](CVOSKsw& v) { return v.WriteRegister8(0x0B, 0x20, 5); },
       {"95 0B", "B5 20"}},
      {"WriteRegister16 ignores HWA 5",
       [](CVOSKsw& v) { return v.WriteRegister16(0x0B, 0xA1B2, 5); },
       {"80 0B", "A0 B2", "80 0C", "A0 A1"}},
      {"WriteRegister32 ignores HWA 5",
       [](CVOSKsw& v) { return v.WriteRegister32(0xFE, 0xA1B2C3D4, 5); },
       {"80 FE", "A0 D4", "80 FF", "A0 C3", "80 00", "A0 B2", "80 01", "A0 A1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Forget();
    ASSERT_EQ(c.write(vosksw), 0u);
    EXPECT_EQ(WordsOf(bus.Writes('B')), c.words);
    // Each byte is its own transfer in bit-bang mode.
    const Calls calls = bus.Log().Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BitMode FB 01"),
              static_cast<long>(c.words.size() / 2));
  }
}

TEST_F(VoskswTransfer, ReadRegister32WritesItsWordsAndAtMost72Pauses) {
  const struct {
    std::uint8_t wait;
    std::size_t pauses;
  } cases[] = {{0, 0}, {5, 5}, {72, 72}, {100, 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.wait));
    Forget();
    std::uint32_t value = 0;
    ASSERT_EQ(vosksw.ReadRegister32(0x08, value, 5, c.wait), 0u);
    const auto writes = bus.Writes('B');
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[1], Bytes(c.pauses, 0x08));
    EXPECT_EQ(WordsOf(writes), (std::vector<std::string>{"D5 08", "F5 00", "15 00"}));
    EXPECT_EQ(bus.Channel('B').BitMode(), d2xx::kBitModeReset);
  }
}

TEST_F(VoskswTransfer, ReadsAndWritesTheMorvaModule) {
  std::uint32_t status = 0;
  ASSERT_EQ(vosksw.ReadRegister32(0x08, status, kNoHwa, 5), 0u);
  EXPECT_EQ((status >> 20) & 0xF, 9u);  // the module identifies as a Taliq core

  ASSERT_EQ(vosksw.WriteRegister32(kScratchRegister, 0x89ABCDEF, kNoHwa), 0u);
  // A hardware address the module does not have would lose the write if it were used.
  ASSERT_EQ(vosksw.WriteRegister16(kScratchRegister + 2, 0x1234, 7), 0u);
  std::uint32_t value = 0;
  ASSERT_EQ(vosksw.ReadRegister32(kScratchRegister, value, kNoHwa, 5), 0u);
  EXPECT_EQ(value, 0x1234CDEFu);

  std::uint16_t answer = 0;
  ASSERT_EQ(vosksw.SPIAccess(0xC000 | kScratchRegister, answer), 0u);  // RD0
  ASSERT_EQ(vosksw.SPIAccess(0xE000, answer), 0u);                     // read-continue
  EXPECT_EQ(answer, 0xCDEF);
  ASSERT_EQ(vosksw.SPIAccess(0x0000, answer), 0u);  // empty
  EXPECT_EQ(answer, 0x1234);
}

TEST_F(VoskswTransfer, GivesUpWith196WhenNoAnswerCanBeDecoded) {
  const struct {
    const char* name;
    std::function<void()> fault;
    bool bySilence;
  } cases[] = {
      // Samples keep coming but never frame an answer: the buffer limit ends the read.
      {"answer lost", [&] { bus.Channel('B').DropAnswers(-1); }, false},
      {"queue query fails", [&] { bus.Log().FailNext("QueueStatus", d2xx::kIoError); }, false},
      {"read fails", [&] { bus.Log().FailNext("Read", d2xx::kIoError); }, false},
      // No sample arrives at all: the time limit ends the read.
      {"adapter stops sampling", [&] { bus.Log().SetQueueAlwaysEmpty(true); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.fault();
    std::uint32_t value = 0xDEADBEEF;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(vosksw.ReadRegister32(0x08, value, kNoHwa, 5), 196u);
    if (c.bySilence) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_EQ(bus.Log().Calls().back(), "BitMode FF 00");
    bus.Channel('B').DropAnswers(0);
    bus.Log().SetQueueAlwaysEmpty(false);
  }
  std::uint32_t value = 0;
  EXPECT_EQ(vosksw.ReadRegister32(0x08, value, kNoHwa, 5), 0u);
}

TEST_F(VoskswTransfer, StatusesOfPurgeAndModeSwitchesDoNotCount) {
  for (const char* call : {"Purge 1", "BitMode FB 01", "BitMode FF 00"}) {
    SCOPED_TRACE(call);
    bus.Log().FailNext(call, d2xx::kIoError);
    EXPECT_EQ(vosksw.WriteRegister8(kScratchRegister, 0x11, kNoHwa), 0u);
  }
}

TEST_F(VoskswTransfer, AFailingWriteEndsTheTransferInNormalMode) {
  bus.Log().FailNext("Write", d2xx::kIoError, 1);
  EXPECT_EQ(vosksw.WriteRegister8(0x0B, 0x20, kNoHwa), d2xx::kIoError);
  EXPECT_EQ(bus.Log().Calls().back(), "BitMode FF 00");
  EXPECT_EQ(bus.Writes('B').size(), 1u);
}

TEST_F(VoskswTransfer, AnUnpluggedAdapterFailsAtOnce) {
  bus.Emulator().Adapter(0).Unplug();
  std::uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(vosksw.ReadRegister32(0x08, value, kNoHwa, 5), d2xx::kIoError);
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(vosksw.CloseDevice(), 0u);
}

TEST_F(VoskswTransfer, OnAClosedInstanceTheDriverRefusesTheWrite) {
  ASSERT_EQ(vosksw.CloseDevice(), 0u);
  std::uint32_t value = 0xDEADBEEF;
  std::uint16_t answer = 0xBEEF;
  EXPECT_EQ(vosksw.WriteRegister32(0x0C, 1, kNoHwa), d2xx::kInvalidHandle);
  EXPECT_EQ(vosksw.ReadRegister32(0x08, value, kNoHwa, 0), d2xx::kInvalidHandle);
  EXPECT_EQ(vosksw.SPIAccess(0x1234, answer), d2xx::kInvalidHandle);
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(answer, 0xBEEF);
}

}  // namespace

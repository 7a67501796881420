// CVOSK opening and closing against the emulated adapter: driver calls and their order, the
// set-up block, the status codes and their precedence, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/vosklib/support/bridge_test_support.h"
#include "vosklib/vosk.h"

namespace {

using bridge_test::BridgePtr;
using bridge_test::SimulatedBus;
using bridge_test::ToHex;
using Calls = std::vector<std::string>;

// A bridge instance with the adapter list of the bus it was created on.
struct Bridge {
  // Resetting this pointer destroys the instance. For an open instance, destruction runs the close
  // sequence, as the last test in this file shows.
  BridgePtr<CVOSK> vosk{CVOSK_CreateInstance()};
  _VOSK_DEVLIST list;

  // The list is filled from whatever bus exists at construction, so each test declares its
  // SimulatedBus before its Bridge. In reverse order of destruction, the bridge then goes first,
  // while the bus still exists.
  Bridge() { EXPECT_EQ(vosk->CreateFTDIDeviceList(&list), 0u); }
  ~Bridge() {
    // This null check matters after vosk.reset(): such a test deletes the list itself beforehand,
    // because the destructor can no longer reach the instance.
    if (vosk) vosk->DeleteFTDIDevicesList(&list);
  }
  // The divisor 2 and idle low bits 0x08 are what every other open in these tests uses as well.
  d2xx::Status Open(const char* serial = "SX240001A") {
    return vosk->OpenBySN(serial, &list, 2, 0x08);
  }
};

// The successful open in full. Only the set-up block varies with adapter type, divisor and idle
// pins. Write 84 and Write 85 are the loop-back switches. Between them, AB is written and two
// bytes are read back.
Calls OpeningCalls(const std::string& setupBlock) {
  return {"Open 0",
          "Reset",
          "Purge 3",
          "Latency 1",
          "Timeouts 500 500",
          "UsbParameters 65536 65536",
          "FlowControl 0100 00 00",
          "BitMode FF 00",
          "BitMode FF 02",
          "Write 84",
          "QueueStatus",
          "Write AB",
          "QueueStatus",
          "Read 2",
          "Write 85",
          "QueueStatus",
          "Write " + setupBlock,
          "Purge 3"};
}

TEST(VoskOpen, ConfiguresSynchronisesAndSetsUpTheEngineInOrder) {
  // Traced from the rows: types 6 and 7 get three leading bytes 8A 97 8D, and types 4 and 8 do
  // not. The divisor follows 86 least significant byte first, so 0x1234 becomes 34 12. The byte
  // after 80 is the idle bits with 0x06 set: 0x08 gives 0E, 0x09 gives 0F and 0xF8 gives FE.
  const struct {
    std::uint32_t type;
    std::uint16_t divisor;
    std::uint8_t idleLowBits;
    const char* setupBlock;
  } cases[] = {
      {6, 1, 0x08, "8A 97 8D 86 01 00 80 0E FB 82 08 FF"},
      {7, 0x1234, 0x09, "8A 97 8D 86 34 12 80 0F FB 82 08 FF"},
      {4, 1, 0x08, "86 01 00 80 0E FB 82 08 FF"},
      {8, 5, 0xF8, "86 05 00 80 FE FB 82 08 FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SimulatedBus bus{bridge_test::SingleChannelAdapter("FT", c.type)};
    Bridge bridge;
    // The serial is taken from the enumerated list, because this adapter is not the default one
    // with serial SX240001A.
    const char* serial = bridge.list.DeviceInfo[0].SerialNumber;
    ASSERT_EQ(bridge.vosk->OpenBySN(serial, &bridge.list, c.divisor, c.idleLowBits), 0u);
    EXPECT_EQ(bridge.vosk->IsDeviceOpen(), 1);
    EXPECT_EQ(bus.Log().Calls(), OpeningCalls(c.setupBlock));
    EXPECT_EQ(ToHex(bus.Writes('A').back()), c.setupBlock);
    // The channel ends in MPSSE mode even though BitMode FF 00 came earlier in the sequence.
    EXPECT_EQ(bus.Channel('A').BitMode(), d2xx::kBitModeMpsse);
    EXPECT_EQ(bus.Channel('A').LatencyTimer(), 1);
  }
}

// Rows opening "NOPE" or "OLD" while already open show that 194 and 196 take precedence over 193.
// No refusal makes any driver call.
TEST(VoskOpen, ReportsMissingSerialAndMissingMpsseBeforeAnOpenInstance) {
  sim::Scenario scenario = sim::Scenario::Default();
  // The type-5 adapter sits beside the default adapter, so SX240001A is still there to open.
  scenario.adapters.push_back(bridge_test::SingleChannelAdapter("OLD", 5).adapters.front());
  SimulatedBus bus{scenario};

  const struct {
    const char* serial;
    bool alreadyOpen;
    d2xx::Status expected;
  } cases[] = {
      {"NOPE", false, 194}, {"NOPE", true, 194},      {"OLD", false, 196},
      {"OLD", true, 196},   {"SX240001A", true, 193},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + (c.alreadyOpen ? " open" : " closed"));
    Bridge bridge;
    if (c.alreadyOpen) {
      ASSERT_EQ(bridge.Open(), 0u);
    }
    // The log is cleared so that only the calls of the refused open are compared.
    bus.Log().Clear();
    EXPECT_EQ(bridge.Open(c.serial), c.expected);
    EXPECT_EQ(bus.Log().Calls(), Calls{});
    // A refusal does not close an instance that was already open.
    EXPECT_EQ(bridge.vosk->IsDeviceOpen(), c.alreadyOpen ? 1 : 0);
  }
}

TEST(VoskOpen, RefusedOpenLeavesTheOpenChannelWorking) {
  SimulatedBus bus;
  Bridge bridge;
  ASSERT_EQ(bridge.Open(), 0u);
  ASSERT_EQ(bridge.Open(), 193u);
  std::uint32_t status = 0;
  // Bits 20 to 23 of register 0x08 answering 9 proves that the first channel still carries
  // transfers.
  ASSERT_EQ(bridge.vosk->ReadRegister32(0x08, status, 255, 0), 0u);
  EXPECT_EQ((status >> 20) & 0xF, 9u);  // KV-Taliq
}

TEST(VoskOpen, FailsWith195WhenTheDriverCannotOpenTheChannel) {
  SimulatedBus bus;
  Bridge holder;
  ASSERT_EQ(holder.Open(), 0u);
  Bridge second;
  // The holder already owns the channel, so the driver's open fails.
  EXPECT_EQ(second.Open(), 195u);
  EXPECT_EQ(second.vosk->IsDeviceOpen(), 0);
  // An instance that never opened answers CloseDevice with the same 195.
  EXPECT_EQ(second.vosk->CloseDevice(), 195u);
}

// Skip lets that many earlier matches of the call pass first; with skip 1, QueueStatus hits the
// poll instead of the stale-byte check. Every injected status is returned unchanged, except a
// failing poll, which becomes 197 just like a synchronisation timeout.
TEST(VoskOpen, EndsAtAFailingDriverCallWithItsStatusAndLeavesTheChannelOpen) {
  const struct {
    const char* call;
    int skip;
    d2xx::Status injected;
    d2xx::Status expected;
  } cases[] = {
      {"Reset", 0, 4, 4},           {"Purge 3", 0, 5, 5},
      {"Latency", 0, 6, 6},         {"Timeouts", 0, 7, 7},
      {"UsbParameters", 0, 8, 8},   {"FlowControl", 0, 9, 9},
      {"BitMode FF 00", 0, 10, 10}, {"BitMode FF 02", 0, 11, 11},
      {"QueueStatus", 0, 12, 12},   // the check for stale bytes after loop-back on
      {"QueueStatus", 1, 13, 197},  // a failing poll: no answer seen
      {"Read", 0, 14, 14},          // the answer could not be read: no 0xFA, 0xAB pair
      {"Write 8A", 0, 15, 15},      // the set-up block
      {"Purge 3", 1, 16, 16},       // the purge after the set-up block
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.skip));
    SimulatedBus bus;
    Bridge bridge;
    bus.Log().FailNext(c.call, c.injected, c.skip);
    EXPECT_EQ(bridge.Open(), c.expected);
    EXPECT_TRUE(bus.Log().Calls().back().starts_with(c.call)) << bus.Log().Calls().back();
    // After a failed set-up, the channel stays open, a second open is refused with 193, and the
    // caller must close it.
    EXPECT_EQ(bridge.vosk->IsDeviceOpen(), 1);
    EXPECT_EQ(bridge.Open(), 193u);
    EXPECT_EQ(bridge.vosk->CloseDevice(), 0u);
  }
}

TEST(VoskOpen, IgnoresTheStatusOfTheLoopbackSwitches) {
  for (const char* call : {"Write 84", "Write 85"}) {
    SCOPED_TRACE(call);
    SimulatedBus bus;
    Bridge bridge;
    bus.Log().FailNext(call, 4);
    // The result is still 0, and the sequence went on past the failed loop-back switch.
    EXPECT_EQ(bridge.Open(), 0u);
  }
}

TEST(VoskOpen, GivesUpAfterHalfASecondWithoutSynchronisationAndStaysOpen) {
  SimulatedBus bus;
  bus.Channel('A').SetSyncAnswer(false);
  Bridge bridge;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(bridge.Open(), 197u);
  // Only a lower bound is checked, so a slow host cannot make this fail.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // The wait ends on a poll that never saw an answer.
  EXPECT_EQ(bus.Log().Calls().back(), "QueueStatus");
  EXPECT_EQ(bridge.vosk->IsDeviceOpen(), 1);
  EXPECT_TRUE(bus.Channel('A').IsOpen());
  EXPECT_EQ(bridge.vosk->CloseDevice(), 0u);
}

TEST(VoskClose, LeavesTheEngineResetsAndClosesOnce) {
  SimulatedBus bus;
  Bridge bridge;
  ASSERT_EQ(bridge.Open(), 0u);
  bus.Log().Clear();
  EXPECT_EQ(bridge.vosk->CloseDevice(), 0u);
  // Closing is three calls: BitMode FF 00, Reset, then Close.
  EXPECT_EQ(bus.Log().Calls(), (Calls{"BitMode FF 00", "Reset", "Close"}));
  EXPECT_FALSE(bus.Channel('A').IsOpen());
  EXPECT_EQ(bridge.vosk->IsDeviceOpen(), 0);

  bus.Log().Clear();
  // A second close makes no driver call, and the same instance and list can open again afterwards.
  EXPECT_EQ(bridge.vosk->CloseDevice(), 195u);
  EXPECT_EQ(bus.Log().Calls(), Calls{});
  EXPECT_EQ(bridge.Open(), 0u);
}

// Failures of BitMode FF 00 and Reset are swallowed; a failing Close reports its own status. In
// every case the instance counts as closed.
TEST(VoskClose, ReturnsOnlyTheStatusOfTheCloseCall) {
  const struct {
    const char* call;
    d2xx::Status expected;
  } cases[] = {{"BitMode FF 00", 0}, {"Reset", 0}, {"Close", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    SimulatedBus bus;
    Bridge bridge;
    ASSERT_EQ(bridge.Open(), 0u);
    bus.Log().FailNext(c.call, 4);
    EXPECT_EQ(bridge.vosk->CloseDevice(), c.expected);
    EXPECT_EQ(bridge.vosk->IsDeviceOpen(), 0);
  }
}

TEST(VoskClose, DestroyingAnOpenInstanceClosesItsChannel) {
  SimulatedBus bus;
  Bridge bridge;
  ASSERT_EQ(bridge.Open(), 0u);
  // The list is deleted here because the Bridge destructor skips deletion once vosk is null.
  bridge.vosk->DeleteFTDIDevicesList(&bridge.list);
  bus.Log().Clear();
  bridge.vosk.reset();
  EXPECT_EQ(bus.Log().Calls(), (Calls{"BitMode FF 00", "Reset", "Close"}));
  EXPECT_FALSE(bus.Channel('A').IsOpen());
}

}  // namespace

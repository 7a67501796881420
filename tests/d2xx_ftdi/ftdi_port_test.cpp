/*
 * Tests FtdiPort against a libftdi context that was initialised but never opened on a USB device,
 * so every call that reaches the chip fails the way it does after an unplug. One table, kCalls,
 * drives three checks: the first result of each call on a fresh port; that after one I/O failure
 * every call, host-side settings included, returns kIoError while Close still succeeds; and that
 * after Close every call returns kInvalidHandle. A second table shows that argument checks run
 * before the chip is asked. A third feeds raw transfers to AppendPacketPayloads and checks that
 * the two status bytes heading each packet are dropped.
 */
#include "platform/d2xx/ftdi/ftdi_port.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace d2xx::ftdi {
namespace {

// A port whose context never reached a USB device: libftdi fails every call that needs the chip,
// as it does once the adapter is unplugged.
class UnreachablePort : public testing::Test {
 protected:
  // calloc zeroes every field first, so anything ftdi_init leaves unset reads as zero; its result
  // is not checked because the tests rely only on the context being closed.
  static FtdiContextPtr UnreachableContext() {
    auto* context = static_cast<ftdi_context*>(std::calloc(1, sizeof(ftdi_context)));
    // Fails without a USB subsystem; the context is a valid closed one either way.
    ftdi_init(context);
    // The returned smart pointer owns the context from here, and the port takes it over.
    return FtdiContextPtr(context);
  }

  // gtest builds a new fixture for each test, so every test gets its own port and context; a port
  // marked gone or closed in one test never affects another.
  FtdiPort port_{UnreachableContext()};
};

// One Port operation, run through a type-erased call so a single table can hold every signature,
// plus the status expected on a fresh unreachable port.
struct PortCall {
  const char* name;
  std::function<Status(Port&)> call;
  Status whenUnreachable;  // host-side settings succeed until the device is known to be gone
};
// Lets gtest print a failing case by its name instead of dumping the std::function's bytes.
void PrintTo(const PortCall& c, std::ostream* os) { *os << c.name; }

// Scratch buffer and count shared by the table's calls; only the returned statuses are checked,
// never their contents.
std::uint8_t buffer[8];
std::uint32_t count;

// SetTimeouts and SetUsbParameters expect kOk because they only store host-side settings while no
// failure has been seen yet; every other row has to talk to the chip and gets kIoError. The
// fixture tests below replay this same table.
const PortCall kCalls[] = {
    {"ResetDevice", [](Port& p) { return p.ResetDevice(); }, kIoError},
    {"Purge", [](Port& p) { return p.Purge(kPurgeRx | kPurgeTx); }, kIoError},
    {"SetLatencyTimer", [](Port& p) { return p.SetLatencyTimer(1); }, kIoError},
    {"SetTimeouts", [](Port& p) { return p.SetTimeouts(500, 500); }, kOk},
    {"SetUsbParameters", [](Port& p) { return p.SetUsbParameters(65536, 65536); }, kOk},
    {"SetFlowControlRtsCts", [](Port& p) { return p.SetFlowControl(kFlowRtsCts, 0, 0); }, kIoError},
    {"SetFlowControlXonXoff", [](Port& p) { return p.SetFlowControl(kFlowXonXoff, 0x11, 0x13); },
     kIoError},
    {"SetBitMode", [](Port& p) { return p.SetBitMode(0xFF, kBitModeMpsse); }, kIoError},
    {"SetBaudRate", [](Port& p) { return p.SetBaudRate(9600); }, kIoError},
    {"Write", [](Port& p) { return p.Write(buffer, sizeof(buffer), count); }, kIoError},
    {"Read", [](Port& p) { return p.Read(buffer, sizeof(buffer), count); }, kIoError},
    {"GetQueueStatus", [](Port& p) { return p.GetQueueStatus(count); }, kIoError},
};

// Combines the unreachable-port fixture with a PortCall parameter, so each row runs on its own
// fresh port.
class UnreachablePortCall : public UnreachablePort, public testing::WithParamInterface<PortCall> {};

TEST_P(UnreachablePortCall, ReportsAnIoErrorForEveryCallThatNeedsTheChip) {
  // The expected value comes from the row rather than being kIoError for all, because on a fresh
  // port the host-side settings still succeed.
  EXPECT_EQ(GetParam().call(port_), GetParam().whenUnreachable);
}

// The name generator turns each row's name into the test suffix, such as
// AllCalls/UnreachablePortCall.Write/Write; gtest needs these names to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllCalls, UnreachablePortCall, testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnreachablePort, OnceFoundGoneEveryCallFailsAndCloseStillSucceeds) {
  // Shows that the port still accepts a host-side setting before anything has failed.
  ASSERT_EQ(port_.SetTimeouts(500, 500), kOk);
  // This failed Write is what marks the device as gone; from here on the expected status is the
  // same for every call.
  ASSERT_EQ(port_.Write(buffer, sizeof(buffer), count), kIoError);

  for (const PortCall& c : kCalls) {
    // Rows that returned kOk on a fresh port, such as SetTimeouts, now return kIoError as well.
    EXPECT_EQ(c.call(port_), kIoError) << c.name;
  }
  // Close must still succeed on a gone device so that the handle can be released.
  EXPECT_EQ(port_.Close(), kOk);
}

TEST_F(UnreachablePort, AfterCloseEveryCallIsAnInvalidHandle) {
  // After Close, kInvalidHandle takes precedence over any chip failure.
  ASSERT_EQ(port_.Close(), kOk);

  for (const PortCall& c : kCalls) {
    EXPECT_EQ(c.call(port_), kInvalidHandle) << c.name;
  }
  // A second Close is refused too, so closing twice can be detected.
  EXPECT_EQ(port_.Close(), kInvalidHandle);
}

TEST_F(UnreachablePort, FailedTransfersReportNoBytes) {
  // The outputs start at 77 so the test can tell whether a failed call resets them to 0 or leaves
  // them untouched.
  std::uint32_t written = 77, bytesRead = 77, queued = 77;
  EXPECT_EQ(port_.Write(buffer, sizeof(buffer), written), kIoError);
  EXPECT_EQ(port_.Read(buffer, sizeof(buffer), bytesRead), kIoError);
  EXPECT_EQ(port_.GetQueueStatus(queued), kIoError);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(bytesRead, 0u);
  EXPECT_EQ(queued, 0u);
}

struct BadArguments {
  const char* name;
  std::function<Status(Port&)> call;
  Status expected;
};
void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }

class BadArgumentCall : public UnreachablePort, public testing::WithParamInterface<BadArguments> {};

// Arguments are checked before the chip is asked, so an unreachable chip shows the check.
TEST_P(BadArgumentCall, IsRefusedWithoutAskingTheChip) {
  // Each row's expected status differs from the kIoError the chip would give, so a match proves
  // that the check came first.
  EXPECT_EQ(GetParam().call(port_), GetParam().expected);
}

// Each row breaks one rule: a purge mask bit outside kPurgeRx|kPurgeTx, a latency of 0, a USB
// in-size that is not a multiple of 64 or lies outside 64 to 65536 (100, 0 and 65600), an unknown
// flow-control value, a null buffer, or a baud rate of 0 or 0x80000000, which is above INT_MAX.
// Baud-rate rows expect kInvalidBaudRate rather than kInvalidParameter.
const BadArguments kBadArguments[] = {
    {"PurgeUnknownBit", [](Port& p) { return p.Purge(4); }, kInvalidParameter},
    {"LatencyZero", [](Port& p) { return p.SetLatencyTimer(0); }, kInvalidParameter},
    {"InSizeNotMultipleOf64", [](Port& p) { return p.SetUsbParameters(100, 4096); },
     kInvalidParameter},
    {"InSizeBelow64", [](Port& p) { return p.SetUsbParameters(0, 4096); }, kInvalidParameter},
    {"InSizeAbove64k", [](Port& p) { return p.SetUsbParameters(65536 + 64, 4096); },
     kInvalidParameter},
    {"UnknownFlowControl", [](Port& p) { return p.SetFlowControl(0x0300, 0, 0); },
     kInvalidParameter},
    {"WriteFromNull", [](Port& p) { return p.Write(nullptr, 3, count); }, kInvalidParameter},
    {"ReadIntoNull", [](Port& p) { return p.Read(nullptr, 3, count); }, kInvalidParameter},
    {"BaudRateZero", [](Port& p) { return p.SetBaudRate(0); }, kInvalidBaudRate},
    {"BaudRateBeyondInt", [](Port& p) { return p.SetBaudRate(0x80000000u); }, kInvalidBaudRate},
};

INSTANTIATE_TEST_SUITE_P(Refused, BadArgumentCall, testing::ValuesIn(kBadArguments),
                         [](const auto& info) { return std::string(info.param.name); });

// A raw transfer that is cut into packets of packetSize bytes, each starting with two status
// bytes, and the payload that should be left over.
struct PacketCase {
  const char* name;
  std::vector<std::uint8_t> transfer;
  std::size_t packetSize;
  std::vector<std::uint8_t> payload;
};
void PrintTo(const PacketCase& c, std::ostream* os) { *os << c.name; }

class PacketPayloads : public testing::TestWithParam<PacketCase> {};

TEST_P(PacketPayloads, LoseTheTwoStatusBytesOfEveryPacket) {
  // Starting with one byte already present proves that payloads are appended after it rather than
  // replacing it.
  std::vector<std::uint8_t> received{0xEE};  // fetched earlier, still unread
  AppendPacketPayloads(GetParam().transfer, GetParam().packetSize, received);
  std::vector<std::uint8_t> expected{0xEE};
  expected.insert(expected.end(), GetParam().payload.begin(), GetParam().payload.end());
  EXPECT_EQ(received, expected);
}

// Worked example for FullPacketsThenAShortOne: 19 bytes at a packet size of 8 split into 8, 8 and
// 3; dropping two status bytes from each leaves 6 + 6 + 1 = 13 payload bytes. A packet made only
// of status bytes, or an empty transfer, adds nothing.
const PacketCase kPackets[] = {
    {"StatusOnly", {0x31, 0x60}, 8, {}},
    {"Nothing", {}, 8, {}},
    {"OneShortPacket", {0x31, 0x60, 1, 2, 3}, 8, {1, 2, 3}},
    {"FullPacketsThenAShortOne",
     {0x31, 0x60, 1, 2, 3, 4, 5, 6, 0x31, 0x60, 7, 8, 9, 10, 11, 12, 0x31, 0x60, 13},
     8,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"FullPacketsThenStatusOnly", {0x31, 0x60, 1, 2, 3, 4, 5, 6, 0x31, 0x60}, 8, {1, 2, 3, 4, 5, 6}},
};

INSTANTIATE_TEST_SUITE_P(Transfers, PacketPayloads, testing::ValuesIn(kPackets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace d2xx::ftdi

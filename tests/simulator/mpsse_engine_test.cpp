// The MPSSE engine of channel A, driven with raw command bytes through the driver layer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sim_fixture.h"

namespace sim::testing {
namespace {

using MpsseTest = SimulatorTest;

TEST_F(MpsseTest, ReadsBackGpioPinsWithTheDataInputDrivenByTheBus) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  // Clock low, data out high, chip select high; the data input floats high while deselected.
  Send(a, {0x80, 0x0A, 0xFB, 0x81, 0x82, 0x08, 0xFF, 0x83});
  EXPECT_EQ(Receive(a, 2), (Bytes{0x0E, 0x08}));
  // Inputs read high through the pull-ups; a selected chip with nothing to say leaves its output high.
  Send(a, {0x80, 0x00, 0x0B, 0x81});
  EXPECT_EQ(Receive(a, 1), (Bytes{0xF4}));
}

// Each case writes its streams one write after another on a fresh channel A and reads one byte
// more than it expects, so a command that answers too much shows as well as one that answers too
// little. 0xAB, a bad command, ends a stream where the bytes before it answer nothing: its echo
// shows that the engine is still in step.
TEST_F(MpsseTest, OpcodeStreamsGetTheAnswersOfTheCommandProcessor) {
  struct Case {
    const char* name;
    std::uint32_t type;  // bridge chip
    std::vector<Bytes> writes;
    Bytes answer;
    double atLeastSeconds = 0.0;  // the answer may not come earlier
  };
  constexpr std::uint32_t k2232D = d2xx::kType2232C, k2232H = d2xx::kType2232H, k232H = d2xx::kType232H;
  const Case cases[] = {
      // Bad commands: only an opcode with bit 7 set is answered with 0xFA and the opcode.
      {"bad commands with bit 7 set", k2232H, {{0xAB, 0x80, 0x08, 0xFB, 0xC3}}, {0xFA, 0xAB, 0xFA, 0xC3}},
      {"host-bus commands are bad in MPSSE mode", k2232H, {{0x90, 0x93}}, {0xFA, 0x90, 0xFA, 0x93}},
      {"undefined opcodes with bit 7 clear go unanswered", k2232H, {{0x00, 0x40, 0x0F, 0x41, 0x7F, 0xAB}}, {0xFA, 0xAB}},
      // TMS commands: length, then the TMS bits with the data-out level in bit 7.
      {"TMS writes take two bytes", k2232H, {{0x4A, 0x06, 0x7F, 0x4B, 0x00, 0x01, 0xAB}}, {0xFA, 0xAB}},
      {"TMS reads answer one byte, LSB-first from the top", k2232H, {{0x6A, 0x02, 0x07}}, {0xE0}},
      {"TMS reads in loop-back read the held data-out level", k2232H,
       {{0x84, 0x6B, 0x03, 0x80, 0x6E, 0x03, 0x00, 0x6F, 0x07, 0x80, 0x85}}, {0xF0, 0x00, 0xFF}},
      // Waits on GPIOL1, which nothing drives: as an input it is pulled high.
      {"wait for GPIOL1 high passes at once", k2232H, {{0x88, 0x81}}, {0xFF}},
      {"wait for GPIOL1 low holds up what follows", k2232H, {{0x89, 0x81}, {0xAB}}, {}},
      {"wait for GPIOL1 low passes once it is driven low", k2232H, {{0x80, 0x00, 0x20, 0x89, 0x81}}, {0xDF}},
      {"clock until GPIOL1 high passes at once", k2232H, {{0x94, 0x81}}, {0xFF}},
      {"clock until GPIOL1 low holds up what follows", k2232H, {{0x95, 0xAB}}, {}},
      {"clock bytes or until GPIOL1 takes two bytes", k2232H, {{0x9C, 0x10, 0x00, 0x9D, 0x00, 0x00, 0xAB}}, {0xFA, 0xAB}},
      {"clock without data takes its lengths", k2232H, {{0x8E, 0x07, 0x8F, 0x01, 0x00, 0xAB}}, {0xFA, 0xAB}},
      // Which chips know which commands.
      {"the FT2232D waits on GPIOL1 too", k2232D, {{0x88, 0xAB}}, {0xFA, 0xAB}},
      {"the FT2232D knows no high-speed command", k2232D, {{0x8A, 0x97, 0x8D, 0x8E, 0x94, 0x9C, 0xAB}},
       {0xFA, 0x8A, 0xFA, 0x97, 0xFA, 0x8D, 0xFA, 0x8E, 0xFA, 0x94, 0xFA, 0x9C, 0xFA, 0xAB}},
      {"high-speed chips know them", k2232H, {{0x8A, 0x97, 0x8D, 0x8B, 0x96, 0x8C, 0xAB}}, {0xFA, 0xAB}},
      {"open-drain outputs are the FT232H's", k232H, {{0x9E, 0x00, 0x00, 0xAB}}, {0xFA, 0xAB}},
      {"and unknown to the FT2232H", k2232H, {{0x9E, 0x00, 0x00, 0xAB}}, {0xFA, 0x9E, 0xFA, 0xAB}},
      // Bus time carries from one write to the next: 250,000 clocks at 1 MHz come before the answer.
      {"a long command delays the next write's answer", k2232H, {{0x86, 0x05, 0x00, 0x8F, 0x11, 0x7A}, {0x81, 0x87}},
       {0xFF}, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("[adapter]\ntype = " + std::to_string(c.type) + "\n");
    const d2xx::Handle a = OpenMpsse(0);
    const auto timeOutMs = static_cast<std::uint32_t>(1000 * (c.atLeastSeconds + 0.1));
    ASSERT_EQ(d2xx::SetTimeouts(a, timeOutMs, timeOutMs), d2xx::kOk);
    const auto start = std::chrono::steady_clock::now();
    for (const Bytes& write : c.writes) Send(a, write);
    EXPECT_EQ(Receive(a, c.answer.size()), c.answer);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), c.atLeastSeconds);
    EXPECT_TRUE(Receive(a, 1).empty()) << "nothing more";
    d2xx::InstallBackend(nullptr);
  }
}

TEST_F(MpsseTest, LoopBackReturnsTheShiftedOutBytes) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, {0x84, 0x80, 0x0E, 0xFB, 0x31, 0x01, 0x00, 0xA5, 0x3C, 0x85});
  EXPECT_EQ(Receive(a, 2), (Bytes{0xA5, 0x3C}));
}

TEST_F(MpsseTest, ABitCommandClocksAtMostEightBits) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  // Length 0x0F: only its three low bits count, so eight bits go out and come back.
  Send(a, {0x84, 0x80, 0x0E, 0xFB, 0x33, 0x0F, 0xA5, 0x85});
  EXPECT_EQ(Receive(a, 1), (Bytes{0xA5}));
}

TEST_F(MpsseTest, CommandSplitAcrossWritesRunsWhenComplete) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, {0x84, 0x31, 0x01});
  Send(a, {0x00, 0x12});
  Send(a, {0x34});
  EXPECT_EQ(Receive(a, 2), (Bytes{0x12, 0x34}));
}

TEST_F(MpsseTest, ReadRegisterBlockReturnsTheChipIdentification) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  // The set-up block of a high-speed bridge at divisor 1 (15 MHz would be too fast: divisor 2).
  Send(a, {0x8A, 0x97, 0x8D, 0x86, 0x02, 0x00, 0x80, 0x0E, 0xFB, 0x82, 0x08, 0xFF});
  const Bytes block = ReadRegisterBlock(0x08);
  ASSERT_EQ(block.size(), 39u + 3 * kDefaultWaitAfterRd0);
  Send(a, block);
  const Bytes answer = Receive(a, 6);
  ASSERT_EQ(answer.size(), 6u);
  EXPECT_EQ((RegisterFromAnswer(answer) >> 20) & 0x0F, 0x9u);
}

TEST_F(MpsseTest, WordsWithAHardwareAddressReachOnlyTheChipWithThatAddress) {
  Start("[adapter]\n[channel A]\nchip = talqm\nhwa_pins = 5\n");
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, ReadRegisterBlock(0x08, 5));
  EXPECT_EQ((RegisterFromAnswer(Receive(a, 6)) >> 20) & 0x0F, 0x6u);
  Send(a, ReadRegisterBlock(0x08, 3));
  EXPECT_EQ(RegisterFromAnswer(Receive(a, 6)), 0xFFFFFFFFu) << "nobody answers address 3";
  Send(a, ReadRegisterBlock(0x08));
  EXPECT_EQ((RegisterFromAnswer(Receive(a, 6)) >> 20) & 0x0F, 0x6u) << "words without an address reach all";
}

TEST_F(MpsseTest, ByteWritesChangeOneByteOfTheRegister) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, ReadRegisterBlock(0x1C));
  const std::uint32_t before = RegisterFromAnswer(Receive(a, 6));
  Send(a, WriteByteBlock(0x1E, 0xA7));
  EXPECT_EQ(Receive(a, 4).size(), 4u) << "the writes' answers come back too";
  Send(a, ReadRegisterBlock(0x1C));
  EXPECT_EQ(RegisterFromAnswer(Receive(a, 6)), (before & 0xFF00FFFF) | 0x00A70000);
}

TEST_F(MpsseTest, ClockAboveTheChipsLimitShiftsItsAnswersByOneBit) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, {0x8A, 0x86, 0x02, 0x00, 0x80, 0x0E, 0xFB});  // 10 MHz
  Send(a, ReadRegisterBlock(0x08));
  const std::uint32_t good = RegisterFromAnswer(Receive(a, 6));
  Send(a, {0x86, 0x00, 0x00});  // 30 MHz
  Send(a, ReadRegisterBlock(0x08));
  const Bytes late = Receive(a, 6);
  const auto low = static_cast<std::uint16_t>((late[2] << 8) | late[3]);
  const auto high = static_cast<std::uint16_t>((late[4] << 8) | late[5]);
  EXPECT_EQ(low, 0x8000 | ((good & 0xFFFF) >> 1));
  EXPECT_EQ(high, 0x8000 | ((good >> 16) >> 1));
}

}  // namespace
}  // namespace sim::testing

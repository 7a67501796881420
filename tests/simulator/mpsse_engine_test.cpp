// The MPSSE engine of channel A, driven with raw command bytes through the driver layer.
#include <gtest/gtest.h>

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

TEST_F(MpsseTest, AnswersUnknownOpcodesWithBadCommandAndTheOpcode) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, {0xAB, 0x80, 0x08, 0xFB, 0xC3});
  EXPECT_EQ(Receive(a, 4), (Bytes{0xFA, 0xAB, 0xFA, 0xC3}));
}

TEST_F(MpsseTest, HighSpeedCommandsExistOnlyOnHighSpeedChips) {
  Start("[adapter]\nserial = OLD\ntype = 4\n[channel A]\nchip = taliq\n"
        "[adapter]\nserial = NEW\ntype = 6\n[channel A]\nchip = taliq\n");
  const d2xx::Handle fullSpeed = OpenMpsse(0);   // OLDA
  const d2xx::Handle highSpeed = OpenMpsse(2);   // NEWA
  const Bytes prefix = {0x8A, 0x97, 0x8D, 0xAB};
  Send(fullSpeed, prefix);
  Send(highSpeed, prefix);
  EXPECT_EQ(Receive(fullSpeed, 8), (Bytes{0xFA, 0x8A, 0xFA, 0x97, 0xFA, 0x8D, 0xFA, 0xAB}));
  EXPECT_EQ(Receive(highSpeed, 2), (Bytes{0xFA, 0xAB}));
}

TEST_F(MpsseTest, LoopBackReturnsTheShiftedOutBytes) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, {0x84, 0x80, 0x0E, 0xFB, 0x31, 0x01, 0x00, 0xA5, 0x3C, 0x85});
  EXPECT_EQ(Receive(a, 2), (Bytes{0xA5, 0x3C}));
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
  ASSERT_EQ(block.size(), 39u);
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

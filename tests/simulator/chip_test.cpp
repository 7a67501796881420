// The chip models on their own: register file, signal path, commands, EEPROM, Morva extras.
#include <gtest/gtest.h>

#include <cmath>

#include "sim_fixture.h"
#include "simulator/morva_module.h"
#include "simulator/taliq_chip.h"

namespace sim::testing {
namespace {

// Reinterprets the low half of a register word as signed 16-bit. For example, 0x0001FFFF gives -1
// here and 1 from High16. The Morva temperature word uses both halves this way.
std::int16_t Low16(std::uint32_t word) { return static_cast<std::int16_t>(word & 0xFFFF); }
std::int16_t High16(std::uint32_t word) { return static_cast<std::int16_t>(word >> 16); }

// The chip models take single bytes, so a 32-bit word goes in least significant byte first. For
// example, 0x001F1048 at 0x0C stores 0x48 at 0x0C, 0x10 at 0x0D, 0x1F at 0x0E and 0x00 at 0x0F.
void WriteWord(ChipModel& chip, std::uint8_t address, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) chip.WriteByte(static_cast<std::uint8_t>(address + k), static_cast<std::uint8_t>(value >> (8 * k)));
}

// The chips built here read clock_ through AsClock(), so simulated time moves only when a test
// calls Advance.
class ChipTest : public ::testing::Test {
 protected:
  // Powering on loads the factory configuration, so the returned chip's registers are ready to
  // read without further setup.
  TaliqChip MakeTaliq(const ChannelSetup& setup = ChannelWith(ChipKind::Taliq)) {
    TaliqChip chip(TaliqChip::Variant::Taliq, setup, clock_.AsClock());
    chip.PowerOn();
    return chip;
  }
  ManualClock clock_;
};

TEST_F(ChipTest, IdentifiesBothTaliqVariantsAndTheMorvaModule) {
  TaliqChip taliq(TaliqChip::Variant::Taliq, ChannelWith(ChipKind::Taliq), clock_.AsClock());
  TaliqChip talqm(TaliqChip::Variant::TalqM, ChannelWith(ChipKind::TalqM), clock_.AsClock());
  MorvaModule morva(ChannelWith(ChipKind::Morva), clock_.AsClock());
  for (ChipModel* chip : {static_cast<ChipModel*>(&taliq), static_cast<ChipModel*>(&talqm), static_cast<ChipModel*>(&morva)}) {
    chip->PowerOn();
  }
  // The identity sits in bits 23-20 of status register 0x08: 0x9 for Taliq and 0x6 for TalqM. For
  // Morva the test only requires a non-zero value.
  EXPECT_EQ((taliq.ReadRegister(0x08) >> 20) & 0xF, 0x9u);
  EXPECT_EQ((talqm.ReadRegister(0x08) >> 20) & 0xF, 0x6u);
  EXPECT_NE((morva.ReadRegister(0x08) >> 20) & 0xF, 0x0u);
}

TEST_F(ChipTest, ConfigurationComesFromTheEepromAndByteWritesChangeOneByte) {
  TaliqChip chip = MakeTaliq();
  // The factory EEPROM image gives configuration word 0x0C the value 0x3F771048.
  EXPECT_EQ(chip.ReadRegister(0x0C), 0x3F771048u);
  // Byte 0x0D is the second byte of word 0x0C, so only its 0x10 becomes 0xAB.
  chip.WriteByte(0x0D, 0xAB);
  EXPECT_EQ(chip.ReadRegister(0x0C), 0x3F77AB48u);
  chip.WriteByte(0x30, 0x55);  // read-only: no effect, no crash
  chip.WriteByte(0x0B, InterpolatorChip::kReloadConfig);
  EXPECT_EQ(chip.ReadRegister(0x0C), 0x3F771048u) << "RCFG reloads the EEPROM image";
}

TEST_F(ChipTest, ControllersPullTheCorrectedSignalToItsTargetAmplitude) {
  ChannelSetup setup = ChannelWith(ChipKind::Taliq);
  // Without noise the controllers settle on the same values every run.
  setup.signal.noiseMv = 0;
  TaliqChip chip = MakeTaliq(setup);
  for (int step = 0; step < 400; ++step) {  // 20 s of a fast controller at 50 ms steps
    clock_.Advance(0.05);
    chip.ReadRegister(0x28);
  }
  // Unit gain moves away from 1024 to cancel the amplitude errors; offsets cancel the sensor's.
  const std::uint32_t gains = chip.ReadRegister(0x14);
  // The sine gain is in the high half and the cosine gain in the low 11 bits. 1024 is unit gain,
  // so a high amplitude needs a gain below it.
  EXPECT_LT(gains >> 16, 1024u) << "sine amplitude is 8 % high";
  EXPECT_GT(gains & 0x7FF, 1024u) << "cosine amplitude is 5 % low";
  const std::uint32_t offsets = chip.ReadRegister(0x18);
  // The sine offset correction is the 13-bit field in bits 28-16.
  EXPECT_GT(((offsets >> 16) & 0x1FFF), 0u);
  // The vector length is the signed high half of register 0x30.
  EXPECT_NEAR(High16(chip.ReadRegister(0x30)), 5461, 60) << "vector length at the target";
}

TEST_F(ChipTest, CountFollowsTheScaleAndResetsOnCommand) {
  ChannelSetup setup = ChannelWith(ChipKind::Taliq);
  setup.signal.speed = 2.0;  // periods per second
  TaliqChip chip = MakeTaliq(setup);
  // At 2 periods per second, 1.5 s moves the scale 3 periods, which is 3 × 2048 = 6144 steps.
  clock_.Advance(1.5);
  // IRATE code 8 in the factory image: 2048 steps per period, count in bits 31-2.
  EXPECT_EQ(static_cast<std::int32_t>(chip.ReadRegister(0x04)) >> 2, 2 * 2048 * 3 / 2);
  chip.WriteByte(0x0B, InterpolatorChip::kResetCount);
  EXPECT_EQ(chip.ReadRegister(0x04), 0u);
}

TEST_F(ChipTest, ReferenceMarkSetsZstatUntilCleared) {
  ChannelSetup setup = ChannelWith(ChipKind::Taliq);
  setup.signal.speed = 10.0;
  setup.signal.referenceSpacing = 16;
  TaliqChip chip = MakeTaliq(setup);
  // At 10 periods per second with a mark every 16 periods, the first 10 periods pass no mark and
  // 20 periods pass one.
  clock_.Advance(1.0);
  EXPECT_EQ(chip.ReadRegister(0x08) & InterpolatorChip::kZStat, 0u);
  clock_.Advance(1.0);
  EXPECT_NE(chip.ReadRegister(0x08) & InterpolatorChip::kZStat, 0u);
  // Reading the status leaves ZSTAT set; only the CLRZ command clears it.
  EXPECT_NE(chip.ReadRegister(0x08) & InterpolatorChip::kZStat, 0u) << "stays until CLRZ";
  chip.WriteByte(0x0B, InterpolatorChip::kClearReference);
  EXPECT_EQ(chip.ReadRegister(0x08) & InterpolatorChip::kZStat, 0u);
}

TEST_F(ChipTest, ErrorBitsFollowTheSignalAndTheDetectionEnables) {
  struct Case {
    const char* what;
    double amplitudeMv;
    std::uint16_t expected;
  };
  // The test requires only that the listed bits are set, so other error bits may be set as well.
  // The "no signal" case also expects bit 0x0010.
  for (const Case& c : {Case{"no signal", 0.0, InterpolatorChip::kEvLow | 0x0010},
                        Case{"clipping", 3000.0, InterpolatorChip::kEcAdc | InterpolatorChip::kEsAdc}}) {
    ChannelSetup setup = ChannelWith(ChipKind::Taliq);
    setup.signal.amplitudeMv = c.amplitudeMv;
    // With both offsets at zero, only the amplitude decides which errors show.
    setup.signal.sinOffsetMv = setup.signal.cosOffsetMv = 0;
    // 0.125 periods per second over 1 s is an eighth of a period, or 45 degrees.
    setup.signal.speed = 0.125;
    ManualClock clock;
    // Each case gets its own clock and chip, so the first case's time does not carry into the
    // second.
    TaliqChip chip(TaliqChip::Variant::Taliq, setup, clock.AsClock());
    chip.PowerOn();
    clock.Advance(1.0);  // 45 degrees: sine and cosine both high
    WriteWord(chip, 0x0C, 0x001F1048);  // all detection active except EOFF, nothing stored
    // The error flags are the low 9 bits of the status.
    const std::uint16_t errors = chip.ReadRegister(0x08) & 0x01FF;
    EXPECT_EQ(errors & c.expected, c.expected) << c.what;
    WriteWord(chip, 0x0C, 0x00001048);  // detection off
    // Turning detection off clears the flags at once, without advancing the clock.
    EXPECT_EQ(chip.ReadRegister(0x08) & 0x01FF, 0u) << c.what;
  }
}

TEST_F(ChipTest, TimerTriggerLatchesTheCountIntoMval) {
  ChannelSetup setup = ChannelWith(ChipKind::Taliq);
  setup.signal.speed = 1.0;
  TaliqChip chip = MakeTaliq(setup);
  // Factory TIMER 100 with VT 512: a trigger every 51.2 ms.
  clock_.Advance(0.060);
  const std::uint32_t status = chip.ReadRegister(0x08);
  EXPECT_NE(status & TaliqChip::kTriggeredByTimer, 0u);
  // MVAL holds the count latched at the first trigger: 0.0512 s × 1 period/s × 2048 = 104.86,
  // floored to 104.
  EXPECT_EQ(static_cast<std::int32_t>(chip.ReadRegister(0x00)) >> 2, static_cast<std::int32_t>(std::floor(0.0512 * 2048)));
  clock_.Advance(0.2);  // several triggers without reading MVAL: events were lost
  EXPECT_NE(chip.ReadRegister(0x08) & TaliqChip::kTriggerOverflow, 0u);
  // The overflow flag is cleared by the read just before, unlike ZSTAT.
  EXPECT_EQ(chip.ReadRegister(0x08) & TaliqChip::kTriggerOverflow, 0u) << "reading the status clears it";
}

TEST_F(ChipTest, EepromReadsAndWritesThroughTheAccessWordWithTheirBusyTimes) {
  TaliqChip chip = MakeTaliq();
  // Bit 19 requests a read and bits 15-8 carry the EEPROM address. Bit 8 of the access word reads
  // back as busy.
  WriteWord(chip, 0x20, 0x00080000 | (0x0C << 8));  // read byte 0x0C
  EXPECT_NE(chip.ReadRegister(0x20) & 0x0100, 0u) << "busy";
  clock_.Advance(0.010);
  // The data byte arrives in the low byte, and 0x48 matches the low byte of the factory
  // configuration word.
  EXPECT_EQ(chip.ReadRegister(0x20) & 0xFF, 0x48u);

  // Bit 18 requests a write, with the value in the low byte.
  WriteWord(chip, 0x20, 0x00040000 | (0x05 << 8) | 0x77);  // write without write enable
  clock_.Advance(0.020);
  // Bit 15 flags the refused write, and the erased byte stays at 0xFF.
  EXPECT_NE(chip.ReadRegister(0x20) & 0x8000, 0u) << "refused";
  EXPECT_EQ(chip.Eeprom().Bytes()[0x05], 0xFF);

  chip.WriteByte(0x22, ChipEeprom::kWriteEnable);
  WriteWord(chip, 0x20, 0x00040000 | (0x05 << 8) | 0x77);
  // This second request comes while the first write is still busy, so byte 0x06 remains erased.
  WriteWord(chip, 0x20, 0x00040000 | (0x06 << 8) | 0x78);  // while busy: refused
  clock_.Advance(0.020);
  chip.WriteByte(0x22, ChipEeprom::kIdle);
  EXPECT_EQ(chip.Eeprom().Bytes()[0x05], 0x77);
  EXPECT_EQ(chip.Eeprom().Bytes()[0x06], 0xFF);
}

TEST_F(ChipTest, MorvaReportsVersionsTemperatureAndResetsItsMaximum) {
  MorvaModule morva(ChannelWith(ChipKind::Morva), clock_.AsClock());
  morva.PowerOn();
  EXPECT_EQ(morva.ReadRegister(0x40), 0x02010400u);
  EXPECT_EQ(morva.ReadRegister(0x44), 0x01000200u);
  clock_.Advance(24.0);  // warmer now than later on
  // The temperature is in the low half of 0x4C and the highest value seen is in the high half.
  const std::uint32_t warm = morva.ReadRegister(0x4C);
  clock_.Advance(48.0);
  const std::uint32_t later = morva.ReadRegister(0x4C);
  EXPECT_LT(Low16(later), Low16(warm));
  EXPECT_EQ(High16(later), Low16(warm)) << "the highest temperature seen";
  // Writing 0xFF to both bytes of the high half resets the maximum to the current temperature.
  morva.WriteByte(0x4E, 0xFF);
  morva.WriteByte(0x4F, 0xFF);
  EXPECT_EQ(High16(morva.ReadRegister(0x4C)), Low16(later));
}

TEST_F(ChipTest, MorvaCalibrationRunsCompletesAndStores) {
  MorvaModule morva(ChannelWith(ChipKind::Morva), clock_.AsClock());
  morva.PowerOn();
  // Reads the top byte of word 0x0C and writes it back to byte 0x0F with bit 7 flipped, leaving
  // that byte's other bits as read. The test then sees this as kCalRun changing.
  auto toggleCalRun = [&] { morva.WriteByte(0x0F, static_cast<std::uint8_t>((morva.ReadRegister(0x0C) >> 24) ^ 0x80)); };

  toggleCalRun();
  EXPECT_NE(morva.ReadRegister(0x0C) & MorvaModule::kCalRun, 0u);
  clock_.Advance(1.0);
  toggleCalRun();  // stopped early
  // Stopping the run after 1 s leaves the aborted code in result register 0x54.
  EXPECT_EQ(morva.ReadRegister(0x54), MorvaModule::kCalibrationAborted);

  toggleCalRun();
  clock_.Advance(2.0);
  // The run has not finished after 2 s, and it has finished by 4.5 s.
  EXPECT_EQ(morva.ReadRegister(0x54), 0u) << "still running";
  clock_.Advance(2.5);
  EXPECT_EQ(morva.ReadRegister(0x54), MorvaModule::kCalibrationReady);
  EXPECT_EQ(morva.ReadRegister(0x0C) & MorvaModule::kCalRun, 0u) << "the module ends the run itself";
  // Writing 1 to 0x62 stores the calibration; CalibrationStores counts these stores.
  morva.WriteByte(0x62, 1);
  EXPECT_EQ(morva.CalibrationStores(), 1);
}

TEST_F(ChipTest, MorvaAmplifierGainFollowsTheSignalLevel) {
  struct Case {
    double amplitudeMv;
    std::uint32_t gainCode;
    std::uint16_t limitBit;
  };
  // The largest gain that keeps the peak below 20000 counts; limits flagged at either end.
  for (const Case& c : {Case{500.0, 9, 0}, Case{300.0, 11, 0}, Case{30000.0, 0, 1u << 9}, Case{1.0, 13, 1u << 10}}) {
    ChannelSetup setup = ChannelWith(ChipKind::Morva);
    setup.signal.amplitudeMv = c.amplitudeMv;
    setup.signal.sinOffsetMv = setup.signal.cosOffsetMv = 0;
    MorvaModule morva(setup, clock_.AsClock());
    morva.PowerOn();
    // The amplifier gain code is bits 15-12 of 0x0C. A stronger signal gets a smaller code: 500 mV
    // gives 9 and 300 mV gives 11.
    EXPECT_EQ((morva.ReadRegister(0x0C) >> 12) & 0xF, c.gainCode) << c.amplitudeMv;
    // Bit 9 flags that the gain is at its lower end (30000 mV at code 0). Bit 10 flags that it is
    // at its upper end (1 mV at code 13).
    EXPECT_EQ(morva.ReadRegister(0x08) & 0x0600, c.limitBit) << c.amplitudeMv;
  }
}

}  // namespace
}  // namespace sim::testing

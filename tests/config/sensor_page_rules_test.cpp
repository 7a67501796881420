// How the sensor pages' plain-language fields sit in the configuration words, which entries each
// chip offers, and what the Morva module's temperature and calibration words show.
#include "SarnixApp/config/sensor_page_rules.h"

#include <gtest/gtest.h>

#include "SarnixApp/displays/status_lights.h"

namespace {

// On the KV-TalqM the filter list has four entries and covers bits 11 and 12 (mask 0x1800), so
// entry 3 sets both. The gain field is not shown on this chip.
TEST(TaliqSensorRulesTest, FiltrationCoversBothBitsOnlyOnTheTalqM) {
  EXPECT_EQ(TaliqFilterEntryCount(chip::kChipKvTalqM), 4);
  EXPECT_FALSE(TaliqGainShown(chip::kChipKvTalqM));
  const std::uint32_t both = WithTaliqSensorValue(0, chip::kChipKvTalqM, TaliqSensorField::Filter, 3);
  EXPECT_EQ(both & 0x1800u, 0x1800u);
  EXPECT_EQ(TaliqSensorValue(both, chip::kChipKvTalqM, TaliqSensorField::Filter), 3u);

  // The KV-Taliq and an unidentified chip get the same two-entry filter with gain shown. Entry 1
  // sets bit 12 (0x1000) and leaves bit 11 as it was, checked with bit 11 both clear and set.
  for (int chipType : {int{chip::kChipKvTaliq}, int{chip::kChipUnknown}}) {
    EXPECT_EQ(TaliqFilterEntryCount(chipType), 2);
    EXPECT_TRUE(TaliqGainShown(chipType));
    for (std::uint32_t bit11 : {0u, 0x800u}) {
      const std::uint32_t word = WithTaliqSensorValue(bit11, chipType, TaliqSensorField::Filter, 1);
      EXPECT_EQ(word & 0x800u, bit11) << "bit 11 is not the KV-Taliq's";
      EXPECT_EQ(word & 0x1000u, 0x1000u);
    }
  }
}

TEST(TaliqSensorRulesTest, FieldsLandInTheirBitsAndKeepTheRest) {
  // Every field of this starting word holds bits, so each case also proves that bits outside its
  // field stay as they were.
  const std::uint32_t cfg1 = 0x3F771048;
  struct Case {
    TaliqSensorField field;
    unsigned value;
    std::uint32_t expected;
  };
  // Each case is traced from 0x3F771048: Irate 11 makes the low nibble B, Zsignal 0 and 2 give
  // 0x68 and 0x58 in the low byte, Mode 3 gives 0xC8, and Gain 2 turns 0x1048 into 0x9048. The
  // Zsignal cases show that an entry number and the bits it writes need not be the same number.
  // Reading each word back gives the entry again.
  for (const Case& c : {Case{TaliqSensorField::Irate, 11, 0x3F77104B}, Case{TaliqSensorField::Zsignal, 0, 0x3F771068},
                        Case{TaliqSensorField::Zsignal, 2, 0x3F771058}, Case{TaliqSensorField::Mode, 3, 0x3F7710C8},
                        Case{TaliqSensorField::Gain, 2, 0x3F779048}}) {
    const std::uint32_t word = WithTaliqSensorValue(cfg1, chip::kChipKvTaliq, c.field, c.value);
    EXPECT_EQ(word, c.expected) << static_cast<int>(c.field);
    EXPECT_EQ(TaliqSensorValue(word, chip::kChipKvTaliq, c.field), c.value);
  }
  // Irate codes and entries are not one to one, so reading a code can give an entry with a
  // different number.
  EXPECT_EQ(TaliqSensorValue(0x0000000D, chip::kChipKvTaliq, TaliqSensorField::Irate), 2u) << "code 13 shows 1000";
}

TEST(MorvaSensorRulesTest, FieldsLandInTheirBits) {
  // A multiplier of 64 is kept as 63 in bits 24 to 29 (0x3F000000) and read back as 64. Gain 13
  // goes into bits 12 to 15 as 0xD.
  EXPECT_EQ(WithMorvaSensorValue(0, MorvaSensorField::Mult, 64), 0x3F000000u);
  EXPECT_EQ(MorvaSensorValue(0x3F000000, MorvaSensorField::Mult), 64u);
  EXPECT_EQ(WithMorvaSensorValue(0, MorvaSensorField::Gain, 13), 0x0000D000u);
  struct Case {
    MorvaSensorField field;
    std::uint32_t bit;
  };
  for (const Case& c : {Case{MorvaSensorField::SInv, 1u << 16}, Case{MorvaSensorField::CInv, 1u << 17},
                        Case{MorvaSensorField::RInv, 1u << 18}, Case{MorvaSensorField::DisPgc, 1u << 19},
                        Case{MorvaSensorField::CompensationOff, 1u << 23}}) {
    // Bit 31 is set throughout, so each one-bit flag is shown to set and clear only its own bit.
    EXPECT_EQ(WithMorvaSensorValue(0x80000000, c.field, 1), 0x80000000u | c.bit) << c.bit;
    EXPECT_EQ(WithMorvaSensorValue(0x80000000 | c.bit, c.field, 0), 0x80000000u) << c.bit;
  }
}

TEST(MorvaSensorRulesTest, TemperatureHalvesAreSignedDegrees) {
  // Each half of the word is a signed 16-bit count of degrees. The low half 0xFFF6 is -10 (the
  // current value) and the high half 0x0028 is 40 (the highest value).
  EXPECT_EQ(CurrentTemperatureText(0x0028FFF6), QStringLiteral("-10 \u00B0C"));
  EXPECT_EQ(HighestTemperatureText(0x0028FFF6), QStringLiteral("40 \u00B0C"));
}

TEST(MorvaSensorRulesTest, CalibrationLedTakesTheFirstStateThatHolds) {
  struct Case {
    std::uint32_t cfg1;
    std::uint32_t calStat;
    int led;
  };
  // The cases are tried in order of the states: bit 31 in both words gives green, and CFG1 bit 31
  // with calibration bit 24 gives yellow. Bit 26 alone gives red, and a word with none of bits 24
  // to 31 set gives off.
  for (const Case& c : {Case{0x80000000, 0x81000000, kLedGreen}, Case{0x80000000, 0x01000000, kLedYellow},
                        Case{0, 0x04000000, kLedRed}, Case{0, 0x00FFFFFF, kLedOff}}) {
    EXPECT_EQ(CalibrationLedState(c.cfg1, c.calStat), c.led) << std::hex << c.cfg1 << ' ' << c.calStat;
  }
}

}  // namespace

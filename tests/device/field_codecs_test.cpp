// The configuration-word codecs: field positions, the value mappings that are not one-to-one,
// variant differences, and the bits every encoder must leave alone.
#include "SarnixApp/device/field_codecs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace chip::testing {
namespace {

// Rounding to two decimals lets the degree checks compare text instead of comparing doubles
// exactly.
std::string TwoDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

TEST(TalqCfg1Test, DefaultWordDecodesToTheNamedValuesOnKvTaliq) {
  const TalqCfg1Fields f = DecodeTalqCfg1(0x3F771048, kChipKvTaliq);
  EXPECT_EQ(kIrateNames.at(f.Irate), "2048");
  EXPECT_EQ(kZsignalNames.at(f.Zsignal), "1 PULSE");
  EXPECT_EQ(kModeNames.at(f.Mode), "DSP");
  EXPECT_EQ(kTppNames.at(f.Tpp), "1");
  EXPECT_EQ(kFilterNames.at(f.Filter), "HYSTERESIS");
  EXPECT_EQ(kTrgSlpNames.at(f.TrgSlp), "FALL");
  EXPECT_EQ(kTalqGainNames.at(f.Gain), "     1 V");
  for (ErrorMode mode : {f.EvLow, f.EAdc, f.EFast, f.EGain, f.EOff}) {
    EXPECT_EQ(mode, ErrorMode::Store);
  }
  // Unlike the other error modes, EAbz has only its store bit (27) set and not its active bit, so
  // it decodes as None.
  EXPECT_EQ(f.EAbz, ErrorMode::None) << "store bit 27 is set but active bit 19 is not";
  EXPECT_TRUE(f.Hld);
  EXPECT_FALSE(f.LedMode);
  EXPECT_FALSE(f.Lpf);
}

// Giving each field a distinct value and checking both directions pins its bits. Encoding into a
// current word of 0 keeps any kept bits out; for example Tpp 5 lands in bits 10-8 (0x500) and Gain
// 2 in bits 15-14 (0x8000).
TEST(TalqCfg1Test, EveryFieldSitsAtItsBits) {
  TalqCfg1Fields f;
  f.Irate = 11;
  f.Zsignal = 2;
  f.Mode = 3;
  f.Tpp = 5;
  f.Filter = 1;
  f.TrgSlp = 1;
  f.Gain = 2;
  f.EvLow = ErrorMode::Active;
  f.EFast = ErrorMode::Store;
  f.EAbz = ErrorMode::Active;
  f.EOff = ErrorMode::Store;
  f.LedMode = true;
  f.Lpf = true;
  constexpr std::uint32_t kWord = 0x64ADB5DB;
  EXPECT_EQ(EncodeTalqCfg1(f, 0, kChipKvTaliq), kWord);
  EXPECT_EQ(DecodeTalqCfg1(kWord, kChipKvTaliq), f);
}

// IRATE codes 13 to 15 have no entry of their own and decode as 2. ZSIGNAL comes from bits 5-4:
// bit 5 wins and gives 0, bit 4 alone gives 2, and neither gives 1. On KV-TalqM, FILTER is bits
// 12-11; KV-Taliq reads only bit 12.
TEST(TalqCfg1Test, DecodesCodesWithoutOwnEntryAndVariantFilters) {
  struct Case {
    const char* what;
    ChipType chip;
    std::uint32_t cfg1;
    // A pointer to member lets one table check a different field in each row.
    unsigned TalqCfg1Fields::*field;
    unsigned expected;
  };
  const Case cases[] = {
      {"IRATE 12", kChipKvTaliq, 0x0C, &TalqCfg1Fields::Irate, 12},
      {"IRATE 13", kChipKvTaliq, 0x0D, &TalqCfg1Fields::Irate, 2},
      {"IRATE 14", kChipKvTalqM, 0x0E, &TalqCfg1Fields::Irate, 2},
      {"IRATE 15", kChipKvTaliq, 0x0F, &TalqCfg1Fields::Irate, 2},
      {"ZSIGNAL both clear", kChipKvTaliq, 0x00, &TalqCfg1Fields::Zsignal, 1},
      {"ZSIGNAL bit 4", kChipKvTaliq, 0x10, &TalqCfg1Fields::Zsignal, 2},
      {"ZSIGNAL bit 5", kChipKvTaliq, 0x20, &TalqCfg1Fields::Zsignal, 0},
      {"ZSIGNAL bits 5 and 4", kChipKvTaliq, 0x30, &TalqCfg1Fields::Zsignal, 0},
      {"TalqM NONE", kChipKvTalqM, 0x0000, &TalqCfg1Fields::Filter, 0},
      {"TalqM HYSTERESIS", kChipKvTalqM, 0x1000, &TalqCfg1Fields::Filter, 1},
      {"TalqM GLITCH", kChipKvTalqM, 0x0800, &TalqCfg1Fields::Filter, 2},
      {"TalqM BOTH", kChipKvTalqM, 0x1800, &TalqCfg1Fields::Filter, 3},
      {"Taliq ignores bit 11", kChipKvTaliq, 0x0800, &TalqCfg1Fields::Filter, 0},
      {"Taliq bit 12 with bit 11", kChipKvTaliq, 0x1800, &TalqCfg1Fields::Filter, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeTalqCfg1(c.cfg1, c.chip).*c.field, c.expected) << c.what;
  }
}

// Each case decodes the current word, applies an edit as a page would, and encodes it back.
TEST(TalqCfg1Test, EncodesEditedFieldsIntoTheCurrentWord) {
  using Edit = void (*)(TalqCfg1Fields&);
  // A no-op edit, so the row shows what a plain decode and encode does to the current word.
  const Edit keep = [](TalqCfg1Fields&) {};
  struct Case {
    const char* what;
    ChipType chip;
    std::uint32_t current;
    Edit edit;
    std::uint32_t expected;
  };
  // Worked example for the default word: its EABZ store bit 27 (0x08000000) with no active bit
  // decodes as None, and None encodes with both bits clear, so 0x3F771048 comes back as
  // 0x37771048. On KV-TalqM, GAIN and LPF are not written, so bits 15-14 and 30 pass through
  // unchanged.
  const Case cases[] = {
      {"IRATE 13 is written back as 2", kChipKvTaliq, 0x0D, keep, 0x02},
      {"IRATE 15 is written back as 2", kChipKvTalqM, 0x0F, keep, 0x02},
      {"DISABLE clears bit 4", kChipKvTaliq, 0x30, keep, 0x20},
      {"4 PULSE", kChipKvTaliq, 0x20, [](TalqCfg1Fields& f) { f.Zsignal = 2; }, 0x10},
      {"1 PULSE", kChipKvTaliq, 0x10, [](TalqCfg1Fields& f) { f.Zsignal = 1; }, 0x00},
      {"store bits without active bits are dropped", kChipKvTaliq, 0x3F000000, keep, 0},
      {"default word loses the EABZ store bit", kChipKvTaliq, 0x3F771048, keep, 0x37771048},
      {"ACTIVE sets the active bit only", kChipKvTaliq, 0,
       [](TalqCfg1Fields& f) { f.EGain = ErrorMode::Active; }, 1u << 20},
      {"STORE sets both bits", kChipKvTaliq, 0,
       [](TalqCfg1Fields& f) { f.EOff = ErrorMode::Store; }, (1u << 21) | (1u << 29)},
      {"NONE clears both bits", kChipKvTaliq, (1u << 19) | (1u << 27),
       [](TalqCfg1Fields& f) { f.EAbz = ErrorMode::None; }, 0},
      {"TalqM BOTH", kChipKvTalqM, 0, [](TalqCfg1Fields& f) { f.Filter = 3; }, 0x1800},
      {"TalqM GLITCH", kChipKvTalqM, 0x1000, [](TalqCfg1Fields& f) { f.Filter = 2; }, 0x0800},
      {"TalqM keeps bits 15-14 and 30", kChipKvTalqM, 0x4000C000,
       [](TalqCfg1Fields& f) { f.Irate = 5; f.Gain = 0; f.Lpf = false; }, 0x4000C005},
      {"TalqM writes no GAIN or LPF", kChipKvTalqM, 0,
       [](TalqCfg1Fields& f) { f.Gain = 3; f.Lpf = true; }, 0},
      {"Taliq writes GAIN and LPF", kChipKvTaliq, 0,
       [](TalqCfg1Fields& f) { f.Gain = 3; f.Lpf = true; }, 0x4000C000},
      {"Taliq HYSTERESIS keeps bit 11", kChipKvTaliq, 0x0800,
       [](TalqCfg1Fields& f) { f.Filter = 1; }, 0x1800},
      {"Taliq NONE keeps bit 11", kChipKvTaliq, 0x1800,
       [](TalqCfg1Fields& f) { f.Filter = 0; }, 0x0800},
      {"a value wider than its field is masked", kChipKvTaliq, 0,
       [](TalqCfg1Fields& f) { f.Tpp = 0xFF; }, 0x0700},
  };
  for (const Case& c : cases) {
    // The edit works on decoded fields, and encoding then merges them into the original word, as a
    // page does.
    TalqCfg1Fields fields = DecodeTalqCfg1(c.current, c.chip);
    c.edit(fields);
    EXPECT_EQ(EncodeTalqCfg1(fields, c.current, c.chip), c.expected) << c.what;
  }
}

// Fields whose encoding is all zero bits, written into words full of other bits: exactly the
// bits no field of the codec owns survive.
TEST(FieldCodecsTest, EncodingKeepsTheBitsNoFieldOwns) {
  // Each entry decodes 0, so every field holds the value that encodes as zero bits, then encodes
  // that into `current`; only the bits in keptBits may come through.
  struct Case {
    const char* what;
    std::uint32_t (*encodeZeroFields)(std::uint32_t current);
    std::uint32_t keptBits;
  };
  // Worked example: for CFG1 on KV-Taliq with current word 0xA5C3965A, masking with 0x80000800
  // keeps bit 31 (set) and bit 11 (clear), giving 0x80000000.
  const Case cases[] = {
      {"Taliq CFG1 on KV-Taliq: bits 31, 11",
       [](std::uint32_t w) {
         return EncodeTalqCfg1(DecodeTalqCfg1(0, kChipKvTaliq), w, kChipKvTaliq);
       },
       0x80000800},
      {"Taliq CFG1 on KV-TalqM: bits 31, 30, 15-14",
       [](std::uint32_t w) {
         return EncodeTalqCfg1(DecodeTalqCfg1(0, kChipKvTalqM), w, kChipKvTalqM);
       },
       0xC000C000},
      {"Taliq CFG2: bits 31, 23-21",
       [](std::uint32_t w) { return EncodeTalqCfg2(DecodeTalqCfg2(0), w); }, 0x80E00000},
      {"Morva CFG1: bits 31, 30, 22-20, 11-0",
       [](std::uint32_t w) { return EncodeMorvaCfg1(DecodeMorvaCfg1(0), w); }, 0xC0700FFF},
      {"Morva CFG2: bits 31-21, 15-0",
       [](std::uint32_t w) { return EncodeMorvaCfg2(DecodeMorvaCfg2(0, 0), w).Cfg2; }, 0xFFE0FFFF},
  };
  for (const Case& c : cases) {
    // All ones, a mixed pattern and zero make sure kept bits are copied both when set and when
    // clear.
    for (std::uint32_t current : {0xFFFFFFFFu, 0xA5C3965Au, 0u}) {
      EXPECT_EQ(c.encodeZeroFields(current), current & c.keptBits) << c.what;
    }
  }
}

TEST(TalqCfg2Test, EveryFieldSitsAtItsBits) {
  TalqCfg2Fields f;
  f.Timer = 0xAB;
  f.Vt = 3;
  f.Sync = 0x15;
  f.Async = true;
  f.DisCtl = true;
  f.GainCtl = 1;
  f.OffsCtl = 2;
  // A negative phase checks that the sign survives the 6-bit field in both directions.
  f.Phase = -3;
  f.PhBer = true;
  constexpr std::uint32_t kWord = 0x7D13D7AB;
  EXPECT_EQ(EncodeTalqCfg2(f, 0), kWord);
  EXPECT_EQ(DecodeTalqCfg2(kWord), f);
}

// Phase is 6-bit two's complement in bits 29-24 (-1 is 0x3F000000), and PhBer is bit 30. A step is
// 0.25 degrees, or 0.5 with PhBer: -20 becomes 0x2C, with bit 30 giving 0x6C000000, and reads as
// -10.00.
TEST(TalqCfg2Test, PhaseIsSixBitTwosComplementScaledByItsRange) {
  struct Case {
    int phase;
    bool phBer;
    std::uint32_t cfg2;
    const char* degrees;
  };
  const Case cases[] = {
      {-1, false, 0x3F000000, "-0.25"},
      {-32, false, 0x20000000, "-8.00"},
      {31, false, 0x1F000000, "7.75"},
      {20, false, 0x14000000, "5.00"},
      {-20, true, 0x6C000000, "-10.00"},
      {20, true, 0x54000000, "10.00"},
  };
  for (const Case& c : cases) {
    TalqCfg2Fields fields;
    fields.Phase = c.phase;
    fields.PhBer = c.phBer;
    EXPECT_EQ(EncodeTalqCfg2(fields, 0), c.cfg2) << c.phase;
    const TalqCfg2Fields decoded = DecodeTalqCfg2(c.cfg2);
    EXPECT_EQ(decoded.Phase, c.phase) << std::hex << c.cfg2;
    EXPECT_EQ(TwoDecimals(TalqPhaseDegrees(decoded.Phase, decoded.PhBer)), c.degrees) << c.phase;
  }
}

// Gain 9 lands in bits 15-12 (0x9000) and Mult 64 is stored as 63 in the top bits (0x3F000000).
// CalRun, bit 31, is checked only when decoding.
TEST(MorvaCfg1Test, EveryFieldSitsAtItsBits) {
  MorvaCfg1Fields f;
  f.Gain = 9;
  f.SInv = true;
  f.RInv = true;
  f.DisPgc = true;
  f.CompensationOff = true;
  f.Mult = 64;
  constexpr std::uint32_t kWord = 0x3F8D9000;
  EXPECT_EQ(EncodeMorvaCfg1(f, 0), kWord);
  EXPECT_EQ(DecodeMorvaCfg1(kWord), f);
  EXPECT_TRUE(DecodeMorvaCfg1(0x80000000).CalRun);
  EXPECT_FALSE(DecodeMorvaCfg1(0x7FFFFFFF).CalRun);
}

// Mult runs from 1 to 64 and is stored as 0 to 63 from bit 24.
TEST(MorvaCfg1Test, MultIsStoredLessOne) {
  struct Case {
    unsigned mult;
    std::uint32_t stored;
  };
  for (const Case& c : {Case{1, 0}, Case{10, 9}, Case{64, 63}}) {
    MorvaCfg1Fields fields;
    fields.Mult = c.mult;
    EXPECT_EQ(EncodeMorvaCfg1(fields, 0), c.stored << 24) << c.mult;
    EXPECT_EQ(DecodeMorvaCfg1(c.stored << 24).Mult, c.mult) << c.stored;
  }
}

// Codes 14 and 15 decode unchanged even though kMorvaGainNames has no entry for them; choosing 13
// replaces the code outright in the encoded word.
TEST(MorvaCfg1Test, UnnamedGainCodesDecodeAsThemselvesAndAreReplacedByAChoice) {
  for (std::uint32_t code : {14u, 15u}) {
    MorvaCfg1Fields fields = DecodeMorvaCfg1(code << 12);
    EXPECT_EQ(fields.Gain, code);
    EXPECT_GE(fields.Gain, kMorvaGainNames.size()) << "no entry to select";
    fields.Gain = 13;
    EXPECT_EQ(EncodeMorvaCfg1(fields, code << 12), 13u << 12);
  }
}

TEST(MorvaCfg1Test, CalibrationToggleFlipsOnlyCalRunInTheTopByte) {
  // 0x0F is the address of the top byte of the 32-bit CFG1 word at 0x0C, which holds CalRun as its
  // bit 7.
  EXPECT_EQ(kCalRunToggleAddress, 0x0F);
  EXPECT_EQ(CalRunToggleByte(0x3F771048), 0xBF);
  EXPECT_EQ(CalRunToggleByte(0xBF000000), 0x3F);
}

TEST(MorvaCfg1Test, CalRunSetToANamedStateAndKeptFromTheChip) {
  // Setting is idempotent, unlike the toggle: a repeated "start" never stops the calibration.
  EXPECT_EQ(CalRunByte(0x3F771048, true), 0xBF);
  // Setting CalRun when it is already set leaves 0xBF unchanged.
  EXPECT_EQ(CalRunByte(0xBF771048, true), 0xBF);
  EXPECT_EQ(CalRunByte(0xBF771048, false), 0x3F);
  // WithChipCalRun copies only bit 31 from the chip's word and keeps every other bit of the first
  // word.
  EXPECT_EQ(WithChipCalRun(0x3F001000, 0x80000000), 0xBF001000u);
  EXPECT_EQ(WithChipCalRun(0xBF001000, 0x00000000), 0x3F001000u);
}

TEST(MorvaCfg2Test, ControllerFieldsInCfg2AndSignedHalvesInRegister1C) {
  MorvaCfg2Fields f;
  f.DisCtl = true;
  f.GainCtl = 3;
  f.OffsCtl = 1;
  f.RefpOffs = -2;
  f.PhCorr = 32767;
  // DisCtl, GainCtl and OffsCtl fill bits 19-16 of CFG2 (0x000F0000). In register 0x1C, RefpOffs
  // -2 is the low half (0xFFFE) and PhCorr 32767 is the high half (0x7FFF).
  const MorvaCfg2Words words{0x000F0000, 0x7FFFFFFE};
  EXPECT_EQ(EncodeMorvaCfg2(f, 0), words);
  EXPECT_EQ(DecodeMorvaCfg2(words.Cfg2, words.Reg1C), f);
  EXPECT_EQ(DecodeMorvaCfg2(0, 0x8000FFFF).PhCorr, -32768);
  EXPECT_EQ(DecodeMorvaCfg2(0, 0x8000FFFF).RefpOffs, -1);
}

TEST(MorvaCfg2Test, PhaseCorrectionInDegrees) {
  // Full scale maps to 14.04 degrees in both directions, so -32768 and 32767 round to the same
  // magnitude.
  EXPECT_EQ(TwoDecimals(MorvaPhaseDegrees(32767)), "14.04");
  EXPECT_EQ(TwoDecimals(MorvaPhaseDegrees(-32768)), "-14.04");
  EXPECT_EQ(TwoDecimals(MorvaPhaseDegrees(0)), "0.00");
}

}  // namespace
}  // namespace chip::testing

// Every field of both expert pages at its minimum, middle and maximum: written into an image and
// read back through the field codecs, touching only the bits the register description gives the
// field. The masks below are written from that description, not from the code.
#include <gtest/gtest.h>

#include "SarnixApp/config/expert_page_rules.h"
#include "SarnixApp/device/field_codecs.h"
#include "SarnixApp/shell/decimal_point.h"

namespace {

using chip::Chip;
using chip::ChipConfigImage;
using chip::ChipType;

struct FieldBits {
  Chip chip;
  const char* name;
  std::size_t word;     // image word index
  std::uint32_t mask;   // the field's bits in that word
};

constexpr std::size_t kCfg1 = chip::kImageCfg1;
constexpr std::size_t kCfg2 = chip::kImageCfg2;
constexpr std::size_t kReg1C = chip::kImageReg1C;

// On the KV-TalqM FILTER spans bits 12 and 11; GAIN and LPF do not exist there.
const FieldBits kFields[] = {
    {Chip::Taliq, "GAIN", kCfg1, 0x0000C000},   {Chip::Taliq, "TRGSLP", kCfg1, 0x00002000},
    {Chip::Taliq, "FILTER", kCfg1, 0x00001000}, {Chip::Taliq, "MODE", kCfg1, 0x000000C0},
    {Chip::Taliq, "ZSIGNAL", kCfg1, 0x00000030}, {Chip::Taliq, "TPP", kCfg1, 0x00000700},
    {Chip::Taliq, "IRATE", kCfg1, 0x0000000F},  {Chip::Taliq, "LPF", kCfg1, 0x40000000},
    {Chip::Taliq, "EVLOW", kCfg1, 0x01010000},  {Chip::Taliq, "EADC", kCfg1, 0x02020000},
    {Chip::Taliq, "EFAST", kCfg1, 0x04040000},  {Chip::Taliq, "EABZ", kCfg1, 0x08080000},
    {Chip::Taliq, "EGAIN", kCfg1, 0x10100000},  {Chip::Taliq, "EOFF", kCfg1, 0x20200000},
    {Chip::Taliq, "HLD", kCfg1, 0x00400000},    {Chip::Taliq, "LEDMODE", kCfg1, 0x00800000},
    {Chip::Taliq, "TIMER", kCfg2, 0x000000FF},  {Chip::Taliq, "VT", kCfg2, 0x00000300},
    {Chip::Taliq, "SYNC", kCfg2, 0x00007C00},   {Chip::Taliq, "ASYNC", kCfg2, 0x00008000},
    {Chip::Taliq, "DISCTL", kCfg2, 0x00010000}, {Chip::Taliq, "GAINCTL", kCfg2, 0x00060000},
    {Chip::Taliq, "OFFSCTL", kCfg2, 0x00180000}, {Chip::Taliq, "PHASE", kCfg2, 0x3F000000},
    {Chip::Taliq, "PHBER", kCfg2, 0x40000000},
    {Chip::Morva, "GAIN", kCfg1, 0x0000F000},   {Chip::Morva, "SINV", kCfg1, 0x00010000},
    {Chip::Morva, "CINV", kCfg1, 0x00020000},   {Chip::Morva, "RINV", kCfg1, 0x00040000},
    {Chip::Morva, "DISPGC", kCfg1, 0x00080000}, {Chip::Morva, "MULT", kCfg1, 0x3F000000},
    {Chip::Morva, "DISCTL", kCfg2, 0x00010000}, {Chip::Morva, "GAINCTL", kCfg2, 0x00060000},
    {Chip::Morva, "OFFSCTL", kCfg2, 0x00180000}, {Chip::Morva, "REFP_OFFS", kReg1C, 0x0000FFFF},
    {Chip::Morva, "PH_CORR", kReg1C, 0xFFFF0000},
};

// Busy bit patterns, so a field written into the wrong place shows.
const ChipConfigImage kBase = ChipConfigImage::FromWords(0xA5C3961E, 0x5A3C69E1, 0x04000400, 0x0F0F0F0F, 0x8001FFFE);

TEST(ExpertPageRulesTest, EveryFieldRoundTripsThroughItsOwnBits) {
  std::size_t checked = 0;
  for (const FieldBits& expected : kFields) {
    const ExpertFieldInfo* field = FindExpertField(expected.chip, expected.name);
    ASSERT_NE(field, nullptr) << expected.name;
    for (ChipType chipType : {chip::kChipKvTaliq, chip::kChipKvTalqM}) {
      if (!ExpertFieldShown(*field, chipType)) continue;
      const int maximum = field->Kind == ExpertFieldKind::List ? ExpertListEntryCount(*field, chipType) - 1 : field->Maximum;
      std::uint32_t mask = expected.mask;
      if (expected.chip == Chip::Taliq && std::string_view(expected.name) == "FILTER" && chipType == chip::kChipKvTalqM) {
        mask |= 0x00000800;
      }
      for (int value : {field->Minimum, (field->Minimum + maximum) / 2, maximum}) {
        SCOPED_TRACE(testing::Message() << expected.name << " = " << value << " on chip type " << int{chipType});
        const ChipConfigImage written = WithExpertField(kBase, chipType, *field, value);
        EXPECT_EQ(field->Get(written, chipType), value);
        for (std::size_t word = 0; word < ChipConfigImage::kWordCount; ++word) {
          const std::uint32_t allowed = word == expected.word ? mask : 0;
          EXPECT_EQ((written.Word(word) ^ kBase.Word(word)) & ~allowed, 0u) << "word " << word;
        }
        ++checked;
      }
      // The maximum and the minimum differ in the field's bits, so no field is left out of them.
      const ChipConfigImage low = WithExpertField(kBase, chipType, *field, field->Minimum);
      const ChipConfigImage high = WithExpertField(kBase, chipType, *field, maximum);
      EXPECT_NE(low.Word(expected.word) & mask, high.Word(expected.word) & mask) << expected.name;
    }
  }
  // Every field of both pages is in the table.
  EXPECT_EQ(std::size(kFields), ExpertFields(Chip::Taliq).size() + ExpertFields(Chip::Morva).size());
  EXPECT_GT(checked, 0u);
}

TEST(ExpertPageRulesTest, AnEditTidiesNoOtherField) {
  // The default CFG1 carries EABZ's store bit without its active bit, and IRATE code 14.
  const ChipConfigImage image = ChipConfigImage::FromWords(0x3F77104E, 0, 0, 0, 0);
  const ExpertFieldInfo& mode = *FindExpertField(Chip::Taliq, "MODE");
  const ChipConfigImage edited = WithExpertField(image, chip::kChipKvTaliq, mode, 0);
  EXPECT_EQ(edited.Word(kCfg1), 0x3F77100Eu) << "only MODE's bits 7-6 change";
  // The spelled-out examples: EABZ STORE on the default word, MULT 8, PHASE -1.
  const ChipConfigImage defaults = ChipConfigImage::FromWords(0x3F771048, 0, 0, 0, 0);
  EXPECT_EQ(WithExpertField(defaults, chip::kChipKvTaliq, *FindExpertField(Chip::Taliq, "EABZ"), 2).Word(kCfg1),
            0x3F7F1048u);
  EXPECT_EQ(WithExpertField({}, chip::kChipUnknown, *FindExpertField(Chip::Morva, "MULT"), 8).Word(kCfg1), 0x07000000u);
  EXPECT_EQ(WithExpertField({}, chip::kChipKvTaliq, *FindExpertField(Chip::Taliq, "PHASE"), -1).Word(kCfg2), 0x3F000000u);
}

TEST(ExpertPageRulesTest, PhaseTextsAndTheRegister1CRow) {
  ChipConfigImage taliq = WithExpertField({}, chip::kChipKvTaliq, *FindExpertField(Chip::Taliq, "PHASE"), 11);
  EXPECT_TRUE(TaliqPhaseText(taliq).endsWith(LocalizeDecimalPoint(QStringLiteral("= 2.75\u00B0"))));
  taliq = WithExpertField(WithExpertField({}, chip::kChipKvTaliq, *FindExpertField(Chip::Taliq, "PHASE"), -20),
                          chip::kChipKvTaliq, *FindExpertField(Chip::Taliq, "PHBER"), 1);
  EXPECT_TRUE(TaliqPhaseText(taliq).endsWith(LocalizeDecimalPoint(QStringLiteral("= -10.00\u00B0"))));
  const ChipConfigImage morva = ChipConfigImage::FromWords(0, 0, 0, 0, 0x80000000);
  EXPECT_TRUE(MorvaPhaseText(morva).endsWith(LocalizeDecimalPoint(QStringLiteral("= -14.04\u00B0"))));
  EXPECT_EQ(ExpertReg1CLabel(chip::kChipKvTalqM), "PHASE:");
  EXPECT_TRUE(ExpertReg1CShown(chip::kChipKvTalqM, false));
  EXPECT_FALSE(ExpertReg1CShown(chip::kChipKvTaliq, false));
  EXPECT_TRUE(ExpertReg1CShown(chip::kChipKvTaliq, true));
}

}  // namespace

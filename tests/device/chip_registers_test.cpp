// Reading registers out of aligned words, the chip identification, command names, and the byte
// layout of the configuration image that the document and the EEPROM share.
#include "SarnixApp/device/chip_registers.h"

#include <gtest/gtest.h>

#include <vector>

namespace chip::testing {
namespace {

// A register at address a lies in the 32-bit word at a rounded down to a multiple of 4. Worked
// example: 0x1E aligns to 0x1C with byte offset 2, so 16 bits taken from bit 16 of 0xBEEF1234 give
// 0xBEEF.
TEST(ChipRegistersTest, NarrowRegistersComeOutOfTheAlignedWord) {
  struct Case {
    const char* what;
    std::uint32_t alignedWord;
    std::uint8_t address;
    unsigned width;
    std::uint8_t expectedAligned;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"ID/REV is bits 23-16 of 0x08", 0x00961234, reg::kIdRev, 8, 0x08, 0x96},
      {"STAT is bits 15-0 of 0x08", 0x00961234, reg::kStat, 16, 0x08, 0x1234},
      {"CMD is bits 31-24 of 0x08", 0x7F961234, reg::kCmd, 8, 0x08, 0x7F},
      {"EEPSTAT is bits 15-8 of 0x20", 0x0008A55A, reg::kEepStat, 8, 0x20, 0xA5},
      {"EEPOPC is bits 23-16 of 0x20", 0x0008A55A, reg::kEepOpc, 8, 0x20, 0x08},
      {"16 bits at 0x1E", 0xBEEF1234, 0x1E, 16, 0x1C, 0xBEEF},
      {"32 bits at 0x0C", 0x3F771048, reg::kCfg1, 32, 0x0C, 0x3F771048},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlignedAddress(c.address), c.expectedAligned) << c.what;
    EXPECT_EQ(ExtractRegister(c.alignedWord, c.address, c.width), c.expected) << c.what;
  }
}

// The field's top bit is its sign. TEMP's low half 0xFFF6 gives -10, and its upper half 0x0055
// gives 85. A cosine word of 0x1000 giving -4096 puts the sign at bit 12, for a range of -4096 to
// 4095.
TEST(ChipRegistersTest, SignedRegisterFieldsAreSignExtendedAtTheirWidth) {
  struct Case {
    const char* what;
    BitField field;
    std::uint32_t word;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"CNTRLO sine -1", kCntrlOSin, 0x1FFF0001, -1},
      {"CNTRLO cosine 1", kCntrlOCos, 0x1FFF0001, 1},
      {"CNTRLO cosine -4096", kCntrlOCos, 0x00001000, -4096},
      {"CNTRLO cosine 4095", kCntrlOCos, 0xFFFF0FFF, 4095},
      {"Vel2 vector -32768", kVel2Vector, 0x8000FFFF, -32768},
      {"Vel2 phase -1", kVel2Phase, 0x8000FFFF, -1},
      {"TEMP highest 85", kTempHighest, 0x0055FFF6, 85},
      {"TEMP current -10", kTempCurrent, 0x0055FFF6, -10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.field.GetSigned(c.word), c.expected) << c.what;
  }
}

// Only the nibble in bits 23-20 decides: 9 gives kChipKvTaliq, 6 gives kChipKvTalqM, and any other
// value gives kChipUnknown.
TEST(ChipRegistersTest, ChipTypeComesFromBits23To20OfTheStatusWord) {
  struct Case {
    std::uint32_t statusWord;
    ChipType expected;
  };
  const Case cases[] = {
      {0x00900000, kChipKvTaliq},
      {0x00600000, kChipKvTalqM},
      {0x00A00000, kChipUnknown},
      {0x00000000, kChipUnknown},
      {0xFF9F1FFF, kChipKvTaliq},  // revision, status and bits above 23 do not count
      {0x00090000, kChipUnknown},  // a 9 in the revision nibble is not an identification
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChipTypeFromStatusWord(c.statusWord), c.expected) << std::hex << c.statusWord;
  }
}

// The name must match exactly apart from letter case: a trailing space, an unknown name or an
// empty string gives nullopt.
TEST(ChipRegistersTest, CommandsAreFoundByNameIgnoringCase) {
  struct Case {
    const char* name;
    std::optional<std::uint8_t> code;
  };
  const Case cases[] = {
      {"RESCNT", 0x01}, {"resctl", 0x02}, {"ClrZ", 0x04}, {"rcfg", 0x08}, {"SetHwa", 0x20},
      {"RESET", std::nullopt}, {"RESCNT ", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<CommandInfo> found = FindCommand(c.name);
    EXPECT_EQ(found ? std::optional(found->Code) : std::nullopt, c.code) << '"' << c.name << '"';
  }
}

// Each word is stored little-endian at its register's offset, so 0x3F771048 becomes 48 10 77 3F.
// Half(n) is the little-endian value at byte 2n, and Half(9) covers bytes 18-19, the upper half of
// the word at kImageReg1C.
TEST(ChipConfigImageTest, WordsAndHalvesAreLittleEndianInRegisterOrder) {
  ChipConfigImage image = defaults::kTalqConfig;
  EXPECT_EQ((std::vector<std::uint8_t>(image.Bytes.begin(), image.Bytes.begin() + 12)),
            (std::vector<std::uint8_t>{0x48, 0x10, 0x77, 0x3F,  // CFG1
                                       0x00, 0x00, 0x00, 0x00,  // CFG2
                                       0x00, 0x04, 0x00, 0x04}));  // CNTRLG
  EXPECT_EQ(image.Half(0), 0x1048);
  EXPECT_EQ(image.Half(1), 0x3F77);
  EXPECT_EQ(image.Word(kImageCntrlG), 0x04000400u);

  image.SetHalf(9, 0xABCD);
  EXPECT_EQ(image.Word(kImageReg1C), 0xABCD0000u);
  EXPECT_EQ(image.Bytes[18], 0xCD);
  EXPECT_EQ(image.Bytes[19], 0xAB);
  image.SetWord(kImageCfg2, 0x11223344);
  EXPECT_EQ(image.Half(2), 0x3344);
  EXPECT_EQ(image.Half(3), 0x1122);
  EXPECT_EQ(image.Word(kImageCfg1), 0x3F771048u) << "neighbouring words untouched";
}

// The opcode sits in bits 23-16, the address in bits 15-8 and the data in bits 7-0; writing 0x5A
// to 0x1F gives 0x00041F5A.
TEST(EepromTest, AccessWordsCarryOpcodeAddressAndData) {
  EXPECT_EQ(eeprom::AccessWord(eeprom::kOpRead, 0x0C), 0x00080000u + 0x0C * 256);
  EXPECT_EQ(eeprom::AccessWord(eeprom::kOpWrite, 0x1F, 0x5A), 0x00040000u + 0x1F * 256 + 0x5A);
}

}  // namespace
}  // namespace chip::testing

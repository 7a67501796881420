/*
 * Checks that Latin1FromUtf16 and Latin1FromUtf8 turn the same text into identical Latin-1 bytes:
 * code points up to U+00FF become single bytes, and anything above that, or any broken sequence,
 * becomes one '?'.
 */
#include "platform/d2xx/ftdi/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace d2xx::ftdi {
namespace {

struct TextCase {
  const char* name;
  std::u16string utf16;
  std::string utf8;
  std::string latin1;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextEncoding : public testing::TestWithParam<TextCase> {};

TEST_P(TextEncoding, BothUsbEncodingsGiveTheRecordsBytes) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Latin1FromUtf16(c.utf16), c.latin1);
  EXPECT_EQ(Latin1FromUtf8(c.utf8), c.latin1);
}

// Worked example: U+00A0 is C2 A0 in UTF-8 and the single byte A0 in Latin-1. U+20AC, and U+1F600
// (a surrogate pair in UTF-16, four bytes in UTF-8), each collapse to one '?'.
const TextCase kTexts[] = {
    {"Ascii", u"KELVOR - USB to SPI", "KELVOR - USB to SPI", "KELVOR - USB to SPI"},
    {"NonBreakingSpace", u"A\u00A0B", "A\xC2\xA0" "B", "A\xA0" "B"},
    {"LastLatin1Letter", u"\u00FF", "\xC3\xBF", "\xFF"},
    {"BeyondLatin1", u"\u20AC1", "\xE2\x82\xAC" "1", "?1"},
    {"BeyondTheBasicPlane", u"x\U0001F600y", "x\xF0\x9F\x98\x80y", "x?y"},
    {"Empty", u"", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, TextEncoding, testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// Each damaged unit produces exactly one '?', and the valid characters around it are kept.
TEST(TextEncodingBroken, EachDamagedPieceBecomesOneUnknownCharacter) {
  EXPECT_EQ(Latin1FromUtf8("a\x80" "b"), "a?b") << "a continuation byte without a lead";
  EXPECT_EQ(Latin1FromUtf8("a\xC3"), "a?") << "a sequence cut short";
  EXPECT_EQ(Latin1FromUtf16(std::u16string{u'a', char16_t{0xD800}, u'b'}), "a?b") << "a lone surrogate";
}

}  // namespace
}  // namespace d2xx::ftdi

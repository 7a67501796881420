// The text class: printf-style formatting and texts of the installed string table.
#include <gtest/gtest.h>

#include "SarnixApp/shell/string_ex.h"
#include "tests/support/test_support.h"

namespace {

QString TwoTexts(unsigned id) { return id == 206 ? QStringLiteral("No device found") : QString(); }

TEST(StringExTest, FormatsPrintfStyle) {
  EXPECT_EQ(CStringEx::Format("%s:\t%s\r\n", "USB adapter", "KELVOR - SARNIXD").Text(),
            "USB adapter:\tKELVOR - SARNIXD\r\n");
  EXPECT_EQ(CStringEx::Format("0x%08X %+5.1f %d%%", 0xBEEFu, 2.75, -7).Text(), "0x0000BEEF  +2.8 -7%");
  EXPECT_EQ(CStringEx::Format("%s", "Temperatur \xC2\xB0" "C").Text(), QString::fromUtf8("Temperatur °C"));
}

TEST(StringExTest, LoadsTextsFromTheInstalledStringTable) {
  EXPECT_EQ(CStringEx(206u).Text(), "") << "no table installed yet";
  CStringEx::SetStringTable(&TwoTexts);
  EXPECT_EQ(CStringEx(206u).Text(), "No device found");
  EXPECT_EQ(CStringEx(207u).Text(), "") << "an id the table does not know";
  CStringEx::SetStringTable(nullptr);
  EXPECT_EQ(CStringEx(206u).Text(), "");
}

}  // namespace

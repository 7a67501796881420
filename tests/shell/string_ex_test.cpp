// The text class: printf-style formatting and texts of the installed string table.
#include <gtest/gtest.h>

#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/decimal_point.h"
#include "SarnixApp/shell/string_ex.h"
#include "tests/support/test_support.h"

namespace {

// A string table that knows only id 206 and returns an empty text for every other id.
QString OneText(unsigned id) { return id == 206 ? QStringLiteral("Kein Gerät") : QString(); }

TEST(StringExTest, FormatsPrintfStyle) {
  EXPECT_EQ(CStringEx::Format("%s:\t%s\r\n", "USB adapter", "KELVOR - SARNIXD").Text(),
            "USB adapter:\tKELVOR - SARNIXD\r\n");
  // %08X pads 0xBEEF to eight hex digits, %+5.1f rounds 2.75 to "+2.8" and pads it to five
  // characters, and %% gives a literal percent sign.
  EXPECT_EQ(CStringEx::Format("0x%08X %+5.1f %d%%", 0xBEEFu, 2.75, -7).Text(), "0x0000BEEF  +2.8 -7%");
  // Bytes passed through %s are read as UTF-8.
  EXPECT_EQ(CStringEx::Format("%s", "Temperatur \xC2\xB0" "C").Text(), QString::fromUtf8("Temperatur °C"));
}

TEST(StringExTest, LoadsTextsFromTheStringTable) {
  EXPECT_EQ(CStringEx(206u).Text(), "No device found") << "the program's own table";
  EXPECT_EQ(CStringEx(9u).Text(), "") << "an id the table does not know";
  // An installed table replaces the program's own table for every id, so 207, which the own table
  // knows, comes back empty. Passing nullptr brings the own table back.
  CStringEx::SetStringTable(&OneText);
  EXPECT_EQ(CStringEx(206u).Text(), QString::fromUtf8("Kein Gerät"));
  EXPECT_EQ(CStringEx(207u).Text(), "");
  CStringEx::SetStringTable(nullptr);
  EXPECT_EQ(CStringEx(207u).Text(), "An error occurred while opening the USB adapter.") << "own table again";
}

// A command text holds the status line, then a line break, then the tool tip. Without a break, the
// tool tip is empty.
TEST(StringExTest, CommandTextsSplitIntoStatusLineAndToolTip) {
  EXPECT_EQ(StatusLineText(32839), "Opens the oscilloscope dialog.");
  EXPECT_EQ(ToolTipText(32839), "Oscilloscope");
  EXPECT_EQ(StatusLineText(206), "No device found") << "a text without a line break is all status line";
  EXPECT_EQ(ToolTipText(206), "");
}

TEST(DecimalPointTest, EveryPointBecomesTheLocalesSeparator) {
  // Under German each point becomes a comma, English keeps the points, and a text without a point
  // comes back unchanged.
  EXPECT_EQ(LocalizeDecimalPoint("-12.50 mV / 3.1", QLocale(QLocale::German)), "-12,50 mV / 3,1");
  EXPECT_EQ(LocalizeDecimalPoint("-12.50", QLocale(QLocale::English)), "-12.50");
  EXPECT_EQ(LocalizeDecimalPoint("1024", QLocale(QLocale::German)), "1024");
}

}  // namespace

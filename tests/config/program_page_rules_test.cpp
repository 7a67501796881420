// The texts and conversions of the software and streaming pages, and the automatic clock search.
#include "SarnixApp/config/program_page_rules.h"

#include <gtest/gtest.h>

namespace {

// One locale writes decimals with a point and the other with a comma, so each text is checked with
// both separators.
const QLocale kPoint(QLocale::C);
const QLocale kComma(QLocale::German);

TEST(ProgramPageRulesTest, ClockFrequencyInTheUnitThatFits) {
  struct Case {
    bool open;
    bool highSpeed;
    int divisor;
    const char* text;
  };
  // Going from divisor 2 to 299 turns 10 MHz into 100 kHz, a factor of 100, the same as 300 / 3;
  // with the port closed the text is empty.
  for (const Case& c : {Case{true, true, 2, "= 10.00 MHz"}, Case{true, false, 2, "= 2.00 MHz"},
                        Case{true, false, 299, "= 20.00 kHz"}, Case{true, true, 299, "= 100.00 kHz"},
                        Case{false, true, 2, ""}}) {
    EXPECT_EQ(ClockFrequencyText(c.open, c.highSpeed, c.divisor, kPoint), QString::fromLatin1(c.text)) << c.divisor;
  }
  EXPECT_EQ(ClockFrequencyText(true, true, 2, kComma), QStringLiteral("= 10,00 MHz"));
}

TEST(ProgramPageRulesTest, WaitAfterRd0IsRoundedToItsStepsAndLimited) {
  // The expected settings fit steps of 250 ns: 1300 / 250 = 5.2 gives 5, 1375 / 250 = 5.5 gives 6,
  // and 63750 / 250 = 255.
  EXPECT_EQ(WaitSettingFromNanoseconds(1300), 5);  // 5.2 steps
  EXPECT_EQ(WaitSettingFromNanoseconds(1375), 6);  // 5.5 rounds up, past the warning
  EXPECT_LT(WaitSettingFromNanoseconds(1300), kSafeWaitSetting);
  EXPECT_EQ(WaitSettingFromNanoseconds(63750), 255);
  // Anything beyond 255 steps is held at 255.
  EXPECT_EQ(WaitSettingFromNanoseconds(99999), 255);
}

TEST(ProgramPageRulesTest, DisplayScaleTakesEitherDecimalPointAndKeepsNothingUnreadable) {
  EXPECT_EQ(ParseDisplayScale(QStringLiteral("1,5")), 1.5);
  EXPECT_EQ(ParseDisplayScale(QStringLiteral("0.001")), 0.001);
  // Empty text or a separator alone gives no value, so nothing unreadable is kept.
  EXPECT_EQ(ParseDisplayScale(QStringLiteral("")), std::nullopt);
  EXPECT_EQ(ParseDisplayScale(QStringLiteral(",")), std::nullopt);
}

TEST(ProgramPageRulesTest, ResolutionsAndStreamSizesReadWithTheLocalesSeparator) {
  const QStringList items = DisplayResolutionItems(kComma);
  // There is one entry per resolution setting from 0 to its maximum.
  ASSERT_EQ(items.size(), kDisplayResolutionRange.maximum + 1);
  EXPECT_EQ(items.front(), QStringLiteral("1,0"));
  EXPECT_EQ(items.back(), QStringLiteral("0,00000001"));
  // Both texts fit 72 bytes per sample and a MByte of 1,048,576 bytes: 7,200,000 / 1,048,576 is
  // about 6.87, and 72,000 bytes rounds to 0.07.
  EXPECT_EQ(StreamSizeText(100000, kComma), QStringLiteral("Samples (= 6,87 MByte)"));
  EXPECT_EQ(StreamFillText(1000, kPoint), QStringLiteral("1000 Samples (= 0.07 MByte)"));
}

TEST(ProgramPageRulesTest, StoredValuesAreBroughtIntoThePagesRanges) {
  // These cases give the ranges: divisor 2 to 299, resolution 0 to 8, and 1000 to 1,000,000
  // samples.
  EXPECT_EQ(Clamped(1, kClockDivisorRange), 2);
  EXPECT_EQ(Clamped(300, kClockDivisorRange), 299);
  EXPECT_EQ(Clamped(9, kDisplayResolutionRange), 8);
  EXPECT_EQ(Clamped(-1, kDisplayResolutionRange), 0);
  EXPECT_EQ(Clamped(5, kMaxSampleCountRange), 1000);
  EXPECT_EQ(Clamped(2000000, kMaxSampleCountRange), 1000000);
}

TEST(ClockSearchTest, SlowsDownUntilAChipAnswers) {
  ClockSearch search;
  int divisor = 2;
  for (int tick = 0; tick < 3; ++tick) {
    // A first argument of 0 stands for no chip answering; each such tick moves to the next slower
    // divisor.
    const ClockSearch::Step step = search.Tick(0, divisor);
    ASSERT_FALSE(step.Finished);
    ASSERT_TRUE(step.NewDivisor);
    EXPECT_EQ(*step.NewDivisor, divisor + 1);
    divisor = *step.NewDivisor;
  }
  // A tick with an answering chip finishes the search without proposing a new divisor.
  const ClockSearch::Step found = search.Tick(1, divisor);
  EXPECT_TRUE(found.Finished);
  EXPECT_FALSE(found.NewDivisor) << "the clock the chip answered at stays";
  EXPECT_FALSE(search.Tick(0, divisor).NewDivisor) << "finished until restarted";
}

TEST(ClockSearchTest, GivesUpAtItsLastDivisorAndGoesBackToTheFastestClock) {
  ClockSearch search;
  int divisor = 2;
  int ticks = 0;
  // The loop ticks with no chip answering until the search gives up, counting its ticks.
  for (ClockSearch::Step step{false, std::nullopt}; !step.Finished; ++ticks) {
    step = search.Tick(0, divisor);
    if (step.NewDivisor) divisor = *step.NewDivisor;
    ASSERT_LE(divisor, ClockSearch::kLastDivisor);
  }
  EXPECT_EQ(divisor, 2);
  // From divisor 2 up to kLastDivisor takes kLastDivisor - 1 ticks, and the last tick returns to
  // divisor 2.
  EXPECT_EQ(ticks, ClockSearch::kLastDivisor - 1);
  search.Restart();
  // After Restart the search proposes divisors again, starting with 3.
  EXPECT_EQ(search.Tick(0, 2).NewDivisor, 3);
}

}  // namespace

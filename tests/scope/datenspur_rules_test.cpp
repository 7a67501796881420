// The oscilloscope dialog's rules: range fields, spin steps, "Auto set", track positions and the
// reference circles.
#include "SarnixApp/scope/datenspur_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "SarnixApp/shell/decimal_point.h"
#include "tests/support/test_support.h"

namespace {

std::vector<_STRUCT_WERTE_CALC> Records(int valueIndex, const std::vector<double>& values) {
  std::vector<_STRUCT_WERTE_CALC> records(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) records[i].Value(valueIndex) = values[i];
  return records;
}

struct AutoSetCase {
  const char* name;
  int valueIndex;
  std::vector<double> values;
  bool timeGraph;
  double lo;
  double hi;
};

void PrintTo(const AutoSetCase& c, std::ostream* out) { *out << c.name; }

class AutoSet : public ::testing::TestWithParam<AutoSetCase> {};

TEST_P(AutoSet, RoundsThreeDigitsOfTheSpanInwards) {
  const AutoSetCase& c = GetParam();
  const auto range = AutoSetRange(Records(c.valueIndex, c.values), c.valueIndex, c.timeGraph);
  ASSERT_TRUE(range.has_value());
  EXPECT_DOUBLE_EQ(range->first, c.lo);
  EXPECT_DOUBLE_EQ(range->second, c.hi);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoSet,
    ::testing::Values(AutoSetCase{"TimeGraphWidensByHalf", 0, {100, 170, 200}, true, 75, 225},
                      AutoSetCase{"XYUpperLimitRoundedDown", 3, {0, 1.234}, false, 0, 1.23},
                      AutoSetCase{"LowerLimitRoundedUp", 3, {-1.2345, 0}, false, -1.23, 0},
                      AutoSetCase{"FlatValuesGetASpan", 0, {5, 5, 5}, false, 4.9, 5.1},
                      AutoSetCase{"LargeSpan", 0, {-12345, 54321}, false, -12300, 54300},
                      // The first count difference has no predecessor and does not count.
                      AutoSetCase{"CountDifferenceSkipsFirst", kCountDifference, {1000, 10, 20}, false, 10, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoSetWithout, ValueOrRecordsDoesNothing) {
  EXPECT_FALSE(AutoSetRange(Records(0, {1, 2}), DatenspurSettings::kNoSelection, true));
  EXPECT_FALSE(AutoSetRange({}, 0, true));
  EXPECT_FALSE(AutoSetRange(Records(kCountDifference, {7}), kCountDifference, true));
}

struct RangeCase {
  const char* name;
  QString minText;
  QString maxText;
  double min;
  double max;
  bool minAttention;
  bool maxAttention;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class RangeFields : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeFields, StoreAUsableRangeAndMarkWhatDiffers) {
  const RangeCase& c = GetParam();
  const RangeEdit edit = ApplyRangeTexts(c.minText, c.maxText, -1000, 1000);
  EXPECT_EQ(edit.Min, c.min);
  EXPECT_EQ(edit.Max, c.max);
  EXPECT_EQ(edit.Changed, c.min != -1000 || c.max != 1000);
  EXPECT_EQ(edit.MinAttention, c.minAttention);
  EXPECT_EQ(edit.MaxAttention, c.maxAttention);
}

const QString kHuge = QStringLiteral("1e300");

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeFields,
    ::testing::Values(RangeCase{"Plain", "-5", "7.5", -5, 7.5, false, false},
                      RangeCase{"CommaAsPoint", "-0,25", "0,5", -0.25, 0.5, false, false},
                      RangeCase{"EqualLimits", "5", "5", 4, 5, true, true},
                      RangeCase{"Unparsed", "abc", "20", -1000, 20, true, false},
                      RangeCase{"NotANumber", "nan", "inf", -1000, 1000, true, true},
                      // 1e300 - 1 is 1e300: no span results, the stored range stays.
                      RangeCase{"VanishingSpan", kHuge, kHuge, -1000, 1000, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RangeText, ShowsWithoutTrailingZeros) {
  EXPECT_EQ(FormatRangeValue(-750), LocalizeDecimalPoint("-750"));
  EXPECT_EQ(FormatRangeValue(1.25), LocalizeDecimalPoint("1.25"));
  EXPECT_EQ(ParseRangeValue(FormatRangeValue(0.125)), 0.125);
}

TEST(SpinSteps, NeverReachTheOtherLimit) {
  EXPECT_EQ(SpinMinimum(9.5, 10, 1), 9);
  EXPECT_EQ(SpinMinimum(0, 10, -100), -100);
  EXPECT_EQ(SpinMaximum(9.5, 10, -1), 10.5);
  EXPECT_EQ(SpinMaximum(0, 10, 10), 20);
  EXPECT_EQ(SpinMaximum(0, std::numeric_limits<double>::max(), 100), std::numeric_limits<double>::max());
}

TEST(TrackPositions, FollowThePlotHeight) {
  EXPECT_EQ(RescaleTrackPos(30, 600, 300), 60);
  EXPECT_EQ(RescaleTrackPos(-5, 150, 100), -8);  // half away from zero
  EXPECT_EQ(RescaleTrackPos(5, 150, 100), 8);
  EXPECT_EQ(RescaleTrackPos(40, 0, 300), 40);    // minimised
  EXPECT_EQ(RescaleTrackPos(40, 300, 0), 40);
  EXPECT_EQ(RescaleTrackPos(2000000000, 4000, 2000), std::numeric_limits<int>::max());  // no overflow
}

TEST(ReferenceCircles, NeedAShownTrackOfTwoFixedRanges) {
  const auto catalogue = BuildValueCatalogue();
  OsziChannelSettings settings;
  settings.GraphMode = OsziChannelSettings::kXYGraph;
  DatenspurSettings& track = settings.Tracks[OsziChannelSettings::kXYGraph][2];
  track.ListPosX = 0;  // Sine ADC, fixed
  track.ListPosY = 1;  // Sine Offset, free
  track.Show = 1;
  EXPECT_FALSE(WantsXYCircles(settings, catalogue));
  track.ListPosY = 4;  // Cosine ADC, fixed
  EXPECT_TRUE(WantsXYCircles(settings, catalogue));
  track.Show = 0;
  EXPECT_FALSE(WantsXYCircles(settings, catalogue));
  track.Show = 1;
  settings.GraphMode = OsziChannelSettings::kTimeGraph;
  EXPECT_FALSE(WantsXYCircles(settings, catalogue));
}

}  // namespace

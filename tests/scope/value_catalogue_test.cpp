// The value catalogue and time-base list as the track lists and the export read them, and the
// position rule of the list that holds them.
#include "SarnixApp/scope/value_catalogue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The catalogue has no entry for index 3. Positions 0 to 2 carry indices 0 to 2, and each later
// position p carries p + 1, so the last of the 14 entries, at position 13, carries index 14. The
// entry's name goes into the failure message, so a wrong position shows which value it was.
TEST(ValueCatalogueTest, ValueIndexThreeHasNoEntry) {
  const CDynamicArray<_STRUCT_WERTE_XY> catalogue = BuildValueCatalogue();
  ASSERT_EQ(catalogue.GetCount(), 14);
  for (int position = 0; position < catalogue.GetCount(); ++position) {
    EXPECT_EQ(catalogue.GetAt(position).Index, position < 3 ? position : position + 1)
        << catalogue.GetAt(position).Name;
  }
}

// An entry counts as an ADC value when "ADC" appears anywhere in its name. Only those entries must
// have FixedRange 1 and the range -750 to 750. Every other entry must have FixedRange 0, and its
// Min and Max are not checked.
TEST(ValueCatalogueTest, FixedRangesAreTheAdcRanges) {
  for (const _STRUCT_WERTE_XY& entry : BuildValueCatalogue()) {
    SCOPED_TRACE(entry.Name);
    const bool adc = entry.Name.find("ADC") != std::string::npos;
    EXPECT_EQ(entry.FixedRange, adc ? 1 : 0);
    if (adc) {
      EXPECT_EQ(entry.Min, -750);
      EXPECT_EQ(entry.Max, 750);
    }
  }
}

TEST(TimeBaseListTest, DoublesFromFifteenWithTextsAlignedInTheList) {
  const CDynamicArray<_STRUCT_WERTE_OSZI> timeBases = BuildTimeBaseList();
  ASSERT_EQ(timeBases.GetCount(), 6);
  for (int position = 0; position < timeBases.GetCount(); ++position) {
    const _STRUCT_WERTE_OSZI& entry = timeBases.GetAt(position);
    SCOPED_TRACE(entry.SamplesPerDiv);
    // 15 << position gives 15, 30, 60, 120, 240 and 480. For example, position 3 gives 120, which
    // is padded with two blanks: "  120 Samples/Div". The XY text "  1200 Samples" takes the same
    // padding even though it has one more digit.
    EXPECT_EQ(entry.SamplesPerDiv, 15 << position);
    // Two-digit values carry four leading blanks, three-digit values two.
    const std::string pad(entry.SamplesPerDiv < 100 ? 4 : 2, ' ');
    EXPECT_EQ(entry.TimeText, pad + std::to_string(entry.SamplesPerDiv) + " Samples/Div");
    EXPECT_EQ(entry.XYText, pad + std::to_string(10 * entry.SamplesPerDiv) + " Samples");
  }
}

// Add returns the new element's position. GetAt returns element 0 for any position outside
// 0..count-1, whether it lies below zero or past the end, and even at INT_MAX or INT_MIN.
TEST(DynamicArrayTest, PositionOutsideTheListYieldsTheFirstElement) {
  CDynamicArray<int> list;
  EXPECT_EQ(list.GetAt(0), 0) << "an empty list yields a value-initialised element";
  EXPECT_EQ(list.Add(10), 0);
  EXPECT_EQ(list.Add(20), 1);
  EXPECT_EQ(list.Add(30), 2);
  for (int position : {-1, 3, INT_MAX, INT_MIN}) {
    EXPECT_EQ(list.GetAt(position), 10) << position;
  }
  EXPECT_EQ(list.GetAt(2), 30);
}

}  // namespace

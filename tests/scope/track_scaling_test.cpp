// Scaling of the tracks to the plot area and the points made with it. The scaling is checked by
// where a track's range ends land on the plot, not by restating the formulas.
#include "SarnixApp/scope/track_scaling.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kTimeGraph = OsziChannelSettings::kTimeGraph;
constexpr int kXYGraph = OsziChannelSettings::kXYGraph;

double PixelX(const DatenspurPoints& track, double value) {
  return value * track.ScaleX + track.OffsetX;
}
double PixelY(const DatenspurPoints& track, double value) {
  return value * track.ScaleY + track.OffsetY;
}

TEST(ComputeTrackScalingTest, TimeGraphSpansOneScreenAndPutsTheRangeAboveTheLabels) {
  OsziChannelSettings settings;
  settings.TimeBase = 60;
  settings.XYDepth = 480;  // must not matter in the time graph
  auto& tracks = settings.Tracks[kTimeGraph];
  tracks[0].MinX = -1000.0;
  tracks[0].MaxX = 1000.0;
  tracks[5].MinX = 200.0;  // hidden tracks are scaled too
  tracks[5].MaxX = 700.0;
  tracks[5].TrackPos = 30;
  ChannelTrackPoints points{};

  ComputeTrackScaling(settings, {0.0f, 0.0f, 400.0f, 220.0f}, points);

  const double h = 220.0 - 20.0;
  for (int t : {0, 5}) {
    SCOPED_TRACE(t);
    EXPECT_DOUBLE_EQ(points[t].ScaleX, 400.0 / 600.0);
    EXPECT_DOUBLE_EQ(PixelX(points[t], 600), 400.0);  // one screen of records fills the width
    EXPECT_DOUBLE_EQ(PixelY(points[t], tracks[t].MaxX), tracks[t].TrackPos);
    EXPECT_DOUBLE_EQ(PixelY(points[t], tracks[t].MinX), h + tracks[t].TrackPos);
    EXPECT_DOUBLE_EQ(points[t].ValuePerDiv, (tracks[t].MaxX - tracks[t].MinX) / 10);
  }
}

struct XYCase {
  float Width, Height;
  double Side, CentreX, CentreY;
};

class ComputeTrackScalingXYTest : public ::testing::TestWithParam<XYCase> {};

TEST_P(ComputeTrackScalingXYTest, EachRangeFillsTheCentredSquare) {
  const XYCase c = GetParam();
  OsziChannelSettings settings;
  settings.GraphMode = kXYGraph;
  auto& track = settings.Tracks[kXYGraph][3];
  track.MinX = 0.0;  // ranges off zero, so that a sign error in the offsets shows
  track.MaxX = 100.0;
  track.MinY = -50.0;
  track.MaxY = 150.0;
  track.TrackPos = 40;  // not used in the X/Y graph
  ChannelTrackPoints points{};
  points[3].ValuePerDiv = 7.0;

  ComputeTrackScaling(settings, {0.0f, 0.0f, c.Width, c.Height}, points);

  const DatenspurPoints& p = points[3];
  EXPECT_DOUBLE_EQ(PixelX(p, track.MinX), c.CentreX - c.Side / 2);
  EXPECT_DOUBLE_EQ(PixelX(p, track.MaxX), c.CentreX + c.Side / 2);
  EXPECT_DOUBLE_EQ(PixelY(p, track.MaxY), c.CentreY - c.Side / 2);
  EXPECT_DOUBLE_EQ(PixelY(p, track.MinY), c.CentreY + c.Side / 2);
  EXPECT_DOUBLE_EQ(p.ValuePerDiv, 7.0);
}

INSTANTIATE_TEST_SUITE_P(Plots, ComputeTrackScalingXYTest,
                         ::testing::Values(XYCase{500, 400, 280, 250, 190},    // height limits
                                           XYCase{300, 600, 200, 150, 290},    // width limits
                                           XYCase{400, 420, 300, 200, 200}));  // square

// Records whose value k is base + 100 × k + j, so that every point shows which value and record
// it was made from.
std::vector<_STRUCT_WERTE_CALC> Records(int count, double base) {
  std::vector<_STRUCT_WERTE_CALC> records(static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j) {
    for (int k = 0; k <= kCountDifference; ++k) records[j].Value(k) = base + 100.0 * k + j;
  }
  return records;
}

class GenerateTrackPointsTest : public ::testing::Test {
 protected:
  void ShowTrack(int graphMode, int t, int valueX, int valueY = DatenspurSettings::kNoSelection) {
    auto& track = Settings.Tracks[graphMode][t];
    track.Show = 1;
    track.ValueX = valueX;
    track.ValueY = valueY;
    Points[t].ScaleX = 2.0;
    Points[t].OffsetX = 10.0;
    Points[t].ScaleY = -0.5;
    Points[t].OffsetY = 300.0;
  }

  OsziChannelSettings Settings;
  ChannelTrackPoints Points{};
};

TEST_F(GenerateTrackPointsTest, TimeGraphPlotsTheValueAgainstTheRecordsPlace) {
  ShowTrack(kTimeGraph, 2, kSineAdc);
  ShowTrack(kTimeGraph, 7, kCountDifference);
  const auto records = Records(5, 0.0);

  GenerateTrackPoints(records.data(), 5, Settings, Points);

  for (int t : {2, 7}) {
    const int k = Settings.Tracks[kTimeGraph][t].ValueX;
    ASSERT_EQ(Points[t].PointCount, 5);
    for (int j = 0; j < 5; ++j) {
      EXPECT_FLOAT_EQ(Points[t].Points[j].X, j * 2.0f + 10.0f);
      EXPECT_FLOAT_EQ(Points[t].Points[j].Y, (100.0f * k + j) * -0.5f + 300.0f);
    }
  }
}

TEST_F(GenerateTrackPointsTest, XYGraphPairsTwoValuesOfEachRecordWithItsOwnTracks) {
  Settings.GraphMode = kXYGraph;
  ShowTrack(kXYGraph, 1, kSineCorrAdc, kCosineCorrAdc);
  // The same track shown in the time graph must not count in the X/Y graph.
  Settings.Tracks[kTimeGraph][4].Show = 1;
  Settings.Tracks[kTimeGraph][4].ValueX = kPhase;
  const auto records = Records(3, 1.0);

  GenerateTrackPoints(records.data(), 3, Settings, Points);

  ASSERT_EQ(Points[1].PointCount, 3);
  for (int j = 0; j < 3; ++j) {
    EXPECT_FLOAT_EQ(Points[1].Points[j].X, (1.0f + 400.0f + j) * 2.0f + 10.0f);
    EXPECT_FLOAT_EQ(Points[1].Points[j].Y, (1.0f + 800.0f + j) * -0.5f + 300.0f);
  }
  EXPECT_EQ(Points[4].PointCount, 0);
}

TEST_F(GenerateTrackPointsTest, HiddenTracksKeepTheirPointsAndNoRecordsEmptyTheShownOnes) {
  ShowTrack(kTimeGraph, 0, kSineAdc);
  ShowTrack(kTimeGraph, 1, kCosineAdc);
  const auto first = Records(4, 0.0);
  GenerateTrackPoints(first.data(), 4, Settings, Points);
  const TrackPoint kept = Points[1].Points[3];

  Settings.Tracks[kTimeGraph][1].Show = 0;
  const auto second = Records(4, 5000.0);
  GenerateTrackPoints(second.data(), 4, Settings, Points);
  EXPECT_EQ(Points[1].PointCount, 4);
  EXPECT_FLOAT_EQ(Points[1].Points[3].Y, kept.Y);
  EXPECT_FLOAT_EQ(Points[0].Points[3].Y, (5000.0f + 3.0f) * -0.5f + 300.0f);

  GenerateTrackPoints(second.data(), 0, Settings, Points);
  EXPECT_EQ(Points[0].PointCount, 0);
  EXPECT_EQ(Points[1].PointCount, 4);
}

TEST_F(GenerateTrackPointsTest, TrackWithoutAValidValueIndexStaysInsideTheRecord) {
  // A damaged document may carry any index; it plots the empty time-stamp slot.
  ShowTrack(kTimeGraph, 0, DatenspurSettings::kNoSelection);
  ShowTrack(kTimeGraph, 1, 15);
  const auto records = Records(2, 9.0);

  GenerateTrackPoints(records.data(), 2, Settings, Points);

  for (int t : {0, 1}) {
    ASSERT_EQ(Points[t].PointCount, 2);
    EXPECT_FLOAT_EQ(Points[t].Points[1].Y, 300.0f);
  }
}

}  // namespace

// A track drawn through its column runs gives the same picture as the line through every point,
// for dense and sparse time graphs and X/Y figures, antialiased or not.
#include "SarnixApp/scope/track_columns.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <ostream>
#include <random>
#include <vector>

#include "SarnixApp/scope/track_raster.h"

namespace {

constexpr int kSide = 300;
constexpr int kPoints = 4800;

// A random walk of `kPoints` points whose x advances by `step` pixels per point (0: x walks too).
std::vector<TrackPoint> Walk(unsigned seed, float step, float jitter) {
  std::mt19937 random(seed);
  std::normal_distribution<float> move(0.0f, jitter);
  std::vector<TrackPoint> points(kPoints);
  float x = 10.3f;
  float y = kSide / 2.0f;
  for (TrackPoint& point : points) {
    x = step > 0 ? x + step : std::clamp(x + move(random), -20.0f, kSide + 20.0f);
    y = std::clamp(y + move(random), -20.0f, kSide + 20.0f);  // leaves the picture at times
    point = {x, y};
  }
  return points;
}

QImage Draw(const std::vector<ColumnRun>& runs, bool antialias) {
  QImage image(kSide, kSide, QImage::Format_RGB32);
  image.fill(Qt::black);
  TrackRaster(image, QRect(0, 0, kSide, kSide - 20), antialias).Columns(runs, qRgb(0, 255, 0));
  return image;
}

bool Black(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(0, 0, 0)) return false;
    }
  }
  return true;
}

// Every point a run of its own: the line through every point.
std::vector<ColumnRun> EveryPoint(const std::vector<TrackPoint>& points) {
  std::vector<ColumnRun> runs;
  for (const TrackPoint& point : points) {
    const auto row = std::floor(point.Y);
    runs.push_back({std::floor(point.X), row, row, row, row});
  }
  return runs;
}

std::vector<ColumnRun> Reduced(const std::vector<TrackPoint>& points) {
  std::vector<ColumnRun> runs(points.size());
  runs.resize(static_cast<std::size_t>(TrackColumns(points, runs)));
  return runs;
}

struct Track {
  const char* name;
  float step;            // x per point; 0 for an X/Y figure
  float jitter;          // spread of each step
  std::size_t mostRuns;  // one run for each column a time graph crosses
};

void PrintTo(const Track& track, std::ostream* out) { *out << track.name; }

class TrackColumnsTest : public testing::TestWithParam<Track> {};

TEST_P(TrackColumnsTest, DrawsThePictureOfTheLineThroughEveryPoint) {
  const Track& track = GetParam();
  for (unsigned seed = 1; seed <= 5; ++seed) {
    const std::vector<TrackPoint> points = Walk(seed, track.step, track.jitter);
    const std::vector<ColumnRun> runs = Reduced(points);
    EXPECT_LE(runs.size(), track.mostRuns) << "seed " << seed;
    for (const bool antialias : {true, false}) {
      const QImage everyPoint = Draw(EveryPoint(points), antialias);
      EXPECT_EQ(Draw(runs, antialias), everyPoint) << "seed " << seed << (antialias ? ", antialiased" : ", aliased");
      EXPECT_TRUE(Black(everyPoint.copy(0, kSide - 20, kSide, 20))) << "drawn below the clip";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackColumnsTest,
                         testing::Values(Track{"DenseTimeGraph", 0.0625f, 2.0f, 301},
                                         Track{"SteepDenseTimeGraph", 0.0625f, 40.0f, 301},
                                         Track{"SparseTimeGraph", 3.7f, 5.0f, kPoints},
                                         Track{"XYFigure", 0.0f, 0.7f, kPoints}),
                         [](const testing::TestParamInfo<Track>& info) { return info.param.name; });

TEST(TrackColumns, KeepsWhereARunEntersAndLeavesAndHowHighAndLowItReaches) {
  const std::vector<TrackPoint> points = {{1.2f, 2.7f}, {1.9f, 9.5f}, {1.0f, -3.2f}, {1.5f, 4.0f},
                                          {2.1f, 5.5f}, {NAN, 5.0f},  {3e9f, -7e12f}, {-4.5f, 8.0f}};
  const std::vector<ColumnRun> runs = Reduced(points);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].Column, 1.0f);
  EXPECT_EQ(runs[0].First, 2.0f);
  EXPECT_EQ(runs[0].Last, 4.0f);
  EXPECT_EQ(runs[0].Top, -4.0f);
  EXPECT_EQ(runs[0].Bottom, 9.0f);
  EXPECT_EQ(runs[1].Column, 2.0f);
  EXPECT_TRUE(std::isnan(runs[2].Column));  // a point that is not a number stays apart
  EXPECT_EQ(runs[3].Column, 3e9f);
  EXPECT_EQ(runs[3].First, -7e12f);
  EXPECT_EQ(runs[4].Column, -5.0f);
}

}  // namespace

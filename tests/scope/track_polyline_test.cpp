// The reduced track polyline touches exactly the pixels of an antialiased line through every point,
// for dense and sparse time graphs and X/Y figures.
#include "SarnixApp/scope/track_polyline.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 300;
constexpr int kPoints = 4800;

// A random walk of `count` points whose x advances by `step` pixels per point (0: x walks too).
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

QImage Draw(const std::vector<QPointF>& line) {
  QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::green, 1));
  painter.drawPolyline(line.data(), static_cast<int>(line.size()));
  return image;
}

// The line through every point, each at the centre of its pixel.
std::vector<QPointF> EveryPoint(const std::vector<TrackPoint>& points) {
  std::vector<QPointF> line;
  for (const TrackPoint& point : points) {
    line.emplace_back(std::floor(point.X) + 0.5, std::floor(point.Y) + 0.5);
  }
  return line;
}

std::vector<QPointF> Reduced(const std::vector<TrackPoint>& points) {
  std::vector<QPointF> line(points.size());
  line.resize(static_cast<std::size_t>(TrackPolyline(points, line)));
  return line;
}

// The picture with every pixel the line touched in full green.
QImage Lit(QImage image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qGreen(image.pixel(x, y)) > 0 ? 0xFF00FF00u : 0xFF000000u);
  }
  return image;
}

int Differing(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  }
  return differing;
}

struct Track {
  const char* name;
  float step;    // x per point; 0 for an X/Y figure
  float jitter;  // spread of each step
  std::size_t longestReduced;  // at most four points for each column the track crosses
};

class TrackPolylineTest : public testing::TestWithParam<Track> {};

TEST_P(TrackPolylineTest, TouchesThePixelsOfTheLineThroughEveryPoint) {
  const Track& track = GetParam();
  for (unsigned seed = 1; seed <= 5; ++seed) {
    const std::vector<TrackPoint> points = Walk(seed, track.step, track.jitter);
    const std::vector<QPointF> reduced = Reduced(points);
    EXPECT_LE(reduced.size(), track.longestReduced) << "seed " << seed;
    // Where the every-point line doubles back its overlaps blend to other shades: the same pixels
    // are touched, not always in the same shade.
    EXPECT_EQ(Differing(Lit(Draw(reduced)), Lit(Draw(EveryPoint(points)))), 0) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackPolylineTest,
                         testing::Values(Track{"DenseTimeGraph", 0.0625f, 2.0f, 4 * 301},
                                         Track{"SteepDenseTimeGraph", 0.0625f, 40.0f, 4 * 301},
                                         Track{"SparseTimeGraph", 3.7f, 5.0f, kPoints},
                                         Track{"XYFigure", 0.0f, 0.7f, kPoints}),
                         [](const testing::TestParamInfo<Track>& info) { return info.param.name; });

TEST(TrackPolyline, KeepsWhatIsNotANumberAndWhatLiesFarOutside) {
  const std::vector<TrackPoint> points = {{1.2f, 2.7f}, {NAN, 5.0f}, {3e9f, -7e12f}, {-4.5f, 8.0f}};
  const std::vector<QPointF> line = Reduced(points);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[0], QPointF(1.5, 2.5));
  EXPECT_TRUE(std::isnan(line[1].x()));
  EXPECT_EQ(line[2].x(), double{3e9f} + 0.5);
  EXPECT_EQ(line[2].y(), double{-7e12f} + 0.5);
  EXPECT_EQ(line[3], QPointF(-4.5, 8.5));
}

}  // namespace

// Drawing tracks into an image's pixels: which pixels a line or a point covers and by how much,
// the clip, far outside points, images with transparency and a device pixel ratio of 2.
#include "SarnixApp/scope/track_raster.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace {

constexpr QRgb kGreen = qRgb(0, 255, 0);

QImage Black(int width, int height, qreal ratio = 1) {
  QImage image(QSize(width, height) * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::black);
  return image;
}

// A polyline through the centres of the given pixels.
std::vector<ColumnRun> Through(const std::vector<TrackPoint>& pixels) {
  std::vector<ColumnRun> runs;
  for (const TrackPoint& pixel : pixels) runs.push_back({pixel.X, pixel.Y, pixel.Y, pixel.Y, pixel.Y});
  return runs;
}

// The green of each pixel of a row or a column.
std::vector<int> Row(const QImage& image, int y, int from, int to) {
  std::vector<int> greens;
  for (int x = from; x <= to; ++x) greens.push_back(qGreen(image.pixel(x, y)));
  return greens;
}

std::vector<int> Column(const QImage& image, int x, int from, int to) {
  std::vector<int> greens;
  for (int y = from; y <= to; ++y) greens.push_back(qGreen(image.pixel(x, y)));
  return greens;
}

int Lit(const QImage& image) {
  int lit = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) lit += image.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
  }
  return lit;
}

TEST(TrackRaster, AntialiasedLineSharesEachStepBetweenTheTwoPixelsItPasses) {
  QImage image = Black(10, 10);
  TrackRaster(image, image.rect(), true).Columns(Through({{1, 1}, {5, 3}}), kGreen);  // half a row per column
  EXPECT_EQ(Column(image, 1, 0, 3), (std::vector<int>{0, 255, 0, 0}));
  EXPECT_EQ(Column(image, 2, 0, 3), (std::vector<int>{0, 127, 127, 0}));
  EXPECT_EQ(Column(image, 3, 0, 3), (std::vector<int>{0, 0, 255, 0}));
  EXPECT_EQ(Column(image, 4, 0, 3), (std::vector<int>{0, 0, 127, 127}));
  EXPECT_EQ(Column(image, 5, 0, 3), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(Lit(image), 7);
}

TEST(TrackRaster, AliasedLineTakesTheNearestPixelOfEachStep) {
  QImage image = Black(10, 10);
  TrackRaster(image, image.rect(), false).Columns(Through({{1, 1}, {2, 7}}), kGreen);  // steep
  EXPECT_EQ(Column(image, 1, 0, 8), (std::vector<int>{0, 255, 255, 255, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Column(image, 2, 0, 8), (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 255, 0}));
}

TEST(TrackRaster, RunCoversItsColumnFromTopToBottom) {
  QImage image = Black(10, 10);
  TrackRaster(image, image.rect(), true).Columns(std::vector<ColumnRun>{{4, 5, 6, 2, 8}}, kGreen);
  EXPECT_EQ(Column(image, 4, 0, 9), (std::vector<int>{0, 0, 255, 255, 255, 255, 255, 255, 255, 0}));
  EXPECT_EQ(Lit(image), 7);
}

TEST(TrackRaster, LinesFromFarOutsideCrossTheClipOnly) {
  QImage image = Black(20, 20);
  // A horizontal line from far left to far right, and one from not a number.
  TrackRaster(image, QRect(2, 3, 10, 10), true).Columns(Through({{-3e9f, 5}, {3e9f, 5}, {NAN, 7}, {4, 9}}), kGreen);
  EXPECT_EQ(Row(image, 5, 0, 19), (std::vector<int>{0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0,
                                                   0, 0, 0, 0, 0}));
  EXPECT_EQ(Lit(image), 10 + 1);  // and the point that ends the line from not a number
}

TEST(TrackRaster, SquaresCoverThePixelsTheyOverlap) {
  QImage antialiased = Black(10, 10);
  TrackRaster(antialiased, antialiased.rect(), true).Squares(std::vector<TrackPoint>{{2.5f, 3.0f}}, kGreen);
  EXPECT_EQ(Row(antialiased, 3, 1, 4), (std::vector<int>{0, 127, 127, 0}));
  EXPECT_EQ(Lit(antialiased), 2);

  QImage aliased = Black(10, 10);
  TrackRaster(aliased, aliased.rect(), false).Squares(std::vector<TrackPoint>{{2.4f, 3.0f}, {-7.0f, 1e12f}}, kGreen);
  EXPECT_EQ(aliased.pixel(2, 3), kGreen);
  EXPECT_EQ(Lit(aliased), 1);
}

TEST(TrackRaster, PartlyCoveredPixelOfATransparentImageStaysPremultiplied) {
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  TrackRaster(image, image.rect(), true).Columns(Through({{0, 0}, {2, 1}}), qRgb(200, 100, 0));
  const QRgb half = reinterpret_cast<const QRgb*>(image.constScanLine(0))[1];
  EXPECT_EQ(qAlpha(half), 127);
  EXPECT_EQ(qRed(half), 100);
  EXPECT_EQ(qGreen(half), 50);
  EXPECT_EQ(image.pixel(0, 0), qRgb(200, 100, 0));
}

TEST(TrackRaster, DevicePixelRatioTwoDrawsOneDevicePixelThroughEachPlotPixelCentre) {
  QImage image = Black(10, 10, 2);
  TrackRaster(image, QRect(0, 0, 10, 10), true).Columns(Through({{1, 5}, {8, 5}}), kGreen);
  // Plot pixel 5's centre lies on device row 11; the line spans device columns 3 … 17.
  EXPECT_EQ(Row(image, 11, 2, 18), (std::vector<int>{0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                    255, 255, 255, 0}));
  EXPECT_EQ(Lit(image), 15);
}

}  // namespace

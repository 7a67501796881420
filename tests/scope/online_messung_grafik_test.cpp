// The oscilloscope picture: geometry, scrolling and following, the cursor, accumulation and the
// legend, checked on the state it keeps and on the pixels it paints.
#include "SarnixApp/scope/online_messung_grafik.h"

#include <gtest/gtest.h>

#include "tests/scope/fake_oszi_source.h"

namespace {

using Scroll = COnlineMessungGrafik::ScrollCode;

constexpr QRgb kRed = qRgb(255, 0, 0);  // track 1's colour
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);

const QRect kPlot(0, 0, 400, 320);

QImage Render(COnlineMessungGrafik& picture, QSize size = kPlot.size()) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  picture.Paint(painter);
  return image;
}

QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

template <typename Matches>
int CountMatching(const QImage& image, QRect area, Matches matches) {
  int found = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) found += matches(QColor::fromRgb(Pixel(image, x, y))) ? 1 : 0;
  }
  return found;
}

int CountColour(const QImage& image, QRect area, QRgb colour) {
  return CountMatching(image, area, [colour](const QColor& c) { return c.rgb() == (colour | 0xFF000000u); });
}

// Text is antialiased: its pixels are shades of its colour.
int CountReddish(const QImage& image, QRect area) {
  return CountMatching(image, area, [](const QColor& c) { return c.red() > 100 && c.green() < 50 && c.blue() < 50; });
}
int CountBluish(const QImage& image, QRect area) {
  return CountMatching(image, area, [](const QColor& c) { return c.blue() > 100 && c.blue() - c.red() > 60; });
}
int CountGreyish(const QImage& image, QRect area) {
  return CountMatching(image, area,
                       [](const QColor& c) { return c.red() > 40 && c.red() == c.green() && c.green() == c.blue(); });
}

TEST(OsziGeometry, GridLinesDivideThePlotAboveTheStrip) {
  using Lines = std::array<int, 8>;
  EXPECT_EQ(COnlineMessungGrafik::VerticalGridLines(400), (Lines{40, 80, 120, 160, 240, 280, 320, 360}));
  EXPECT_EQ(COnlineMessungGrafik::HorizontalGridLines(320), (Lines{30, 60, 90, 120, 180, 210, 240, 270}));
  // Halves round up.
  EXPECT_EQ(COnlineMessungGrafik::VerticalGridLines(405), (Lines{41, 81, 122, 162, 243, 284, 324, 365}));
  EXPECT_EQ(COnlineMessungGrafik::HorizontalGridLines(1020), (Lines{100, 200, 300, 400, 600, 700, 800, 900}));
}

class OsziPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    source.settings.TimeBase = 15;  // 150 records per screen
    source.settings.ShowLegend = 0;  // it would cover the top-left corner
    source.count = 1000;
    source.writePosition = 1000;
  }
  void Update(bool navigating = false, bool force = false) { picture.Update(&source, kPlot, navigating, force); }

  FakeOsziSource source;
  COnlineMessungGrafik picture{0};
};

TEST_F(OsziPicture, PaintsDashedGridWhiteAxesAndTheTrackInItsColour) {
  source.HorizontalTrack(0, 0, 399, 100.0f);
  Update();
  const QImage image = Render(picture);
  // Grid column x = 40: dashes of three grey pixels and three black ones.
  for (int y = 0; y < 12; ++y) {
    EXPECT_EQ(Pixel(image, 40, y), y % 6 < 3 ? COnlineMessungGrafik::kGridGrey : kBlack) << "y = " << y;
  }
  EXPECT_EQ(Pixel(image, 10, 150), kWhite);   // horizontal centre line at (320 - 20) / 2
  EXPECT_EQ(Pixel(image, 200, 50), kWhite);   // vertical centre line
  EXPECT_EQ(Pixel(image, 10, 300), kWhite);   // bottom line over the strip
  EXPECT_EQ(Pixel(image, 30, 60 + 1), kBlack);  // between grid lines
  EXPECT_EQ(CountColour(image, QRect(0, 100, 400, 1), kRed), 400);  // the track lies over the grid
}

TEST_F(OsziPicture, FollowsThePlotSizeFromPictureToPicture) {
  source.HorizontalTrack(0, 0, 399, 50.0f);
  Update();
  Render(picture);
  picture.Update(&source, QRect(0, 0, 200, 100), false, false);
  const QImage small = Render(picture, QSize(200, 100));
  EXPECT_EQ(CountColour(small, QRect(0, 0, 200, 100), qRgb(255, 0, 255)), 0);  // covered in full
  EXPECT_EQ(CountColour(small, QRect(0, 80, 200, 1), kWhite), 200);            // the bottom line moved up
  EXPECT_EQ(CountColour(small, QRect(0, 50, 200, 1), kRed), 200);
}

TEST_F(OsziPicture, PaintsInDevicePixelsAtARatioOfTwo) {
  source.HorizontalTrack(0, 0, 399, 100.0f);
  Update();
  QImage image(kPlot.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::magenta);
  {
    QPainter painter(&image);
    picture.Paint(painter);
  }
  // Sharp, not an enlarged picture: the track is one device pixel high through the centres of
  // plot pixels 0 … 399; the grid line at x = 40 covers device columns 79 and 80.
  EXPECT_EQ(CountColour(image, QRect(1, 201, 799, 1), kRed), 799);
  EXPECT_EQ(CountColour(image, QRect(0, 200, 800, 1), kRed) + CountColour(image, QRect(0, 202, 800, 1), kRed), 0);
  EXPECT_EQ(Pixel(image, 79, 0), COnlineMessungGrafik::kGridGrey);
  EXPECT_EQ(Pixel(image, 80, 0), COnlineMessungGrafik::kGridGrey);
  EXPECT_EQ(Pixel(image, 81, 0), kBlack);
}

TEST_F(OsziPicture, TracksStayOutOfTheStripAndNeedAnIdentifiedChip) {
  source.HorizontalTrack(0, 0, 399, 310.0f);  // in the strip
  source.HorizontalTrack(1, 0, 399, 50.0f);
  source.settings.Tracks[0][1].Colour = 0x0000FF;  // red as well
  Update();
  QImage image = Render(picture);
  EXPECT_EQ(CountColour(image, QRect(0, 300, 400, 20), kRed), 0);
  EXPECT_GT(CountColour(image, QRect(0, 50, 400, 1), kRed), 390);

  source.chipReady = false;
  image = Render(picture);
  EXPECT_EQ(CountColour(image, QRect(0, 0, 400, 320), kRed), 0);
  EXPECT_EQ(Pixel(image, 10, 150), kWhite);  // the grid still is
}

TEST_F(OsziPicture, CountDifferenceTrackSkipsItsFirstPoint) {
  source.HorizontalTrack(0, 50, 60, 80.0f);
  DatenspurSettings& track = source.settings.Tracks[0][0];
  track.DrawMode = DatenspurSettings::kDrawPoints;
  (*source.live)[0].Points[0] = {20.0f, 20.0f};
  Update();
  EXPECT_EQ(Pixel(Render(picture), 20, 20), kRed);

  track.ValueX = kCountDifference;
  Update();
  const QImage image = Render(picture);
  EXPECT_EQ(Pixel(image, 20, 20), kBlack);
  EXPECT_EQ(Pixel(image, 55, 80), kRed);
}

struct ScrollCase {
  const char* name;
  int startFirst;  // after following, scrolled here with the thumb (-1: stay at the end)
  Scroll code;
  int position;
  int first;
  bool moved;
};

void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }

class OsziScrolling : public OsziPicture, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(OsziScrolling, MovesTheWindowWithinTheRecording) {
  const ScrollCase& c = GetParam();
  Update();
  ASSERT_EQ(picture.First(), 850);
  if (c.startFirst >= 0) {
    ASSERT_TRUE(picture.OnHScroll(Scroll::ThumbTrack, c.startFirst));
  }
  EXPECT_EQ(picture.OnHScroll(c.code, c.position), c.moved);
  EXPECT_EQ(picture.First(), c.first);
  EXPECT_EQ(picture.ScrollState().Position, c.first);
  if (c.moved) {
    EXPECT_EQ(source.windowsLoaded.back(), c.first);  // a moved window is read at once
    EXPECT_TRUE(picture.ScrollState().EndButtonEnabled);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, OsziScrolling,
    ::testing::Values(ScrollCase{"LineRightAtTheEnd", -1, Scroll::LineRight, 0, 850, false},
                      ScrollCase{"LineLeftAtTheEnd", -1, Scroll::LineLeft, 0, 835, true},
                      ScrollCase{"LineLeftAtTheStart", 0, Scroll::LineLeft, 0, 0, false},
                      ScrollCase{"LineLeftNearTheStart", 10, Scroll::LineLeft, 0, 0, true},
                      ScrollCase{"PageLeftAtTheEnd", -1, Scroll::PageLeft, 0, 700, true},
                      ScrollCase{"PageLeftNearTheStart", 100, Scroll::PageLeft, 0, 0, true},
                      ScrollCase{"PageRightNearTheEnd", 800, Scroll::PageRight, 0, 850, true},
                      ScrollCase{"PageRightAtTheEnd", -1, Scroll::PageRight, 0, 850, false},
                      ScrollCase{"ThumbBeyondTheEnd", 300, Scroll::ThumbTrack, 5000, 850, true},
                      ScrollCase{"ThumbPosition", -1, Scroll::ThumbPosition, 123, 123, true},
                      ScrollCase{"OtherCodes", 300, Scroll::Other, 0, 300, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OsziPicture, FollowsNewRecordsOnlyWithTheThumbNearTheEnd) {
  Update();
  EXPECT_TRUE(picture.Following());
  EXPECT_FALSE(picture.ScrollState().EndButtonEnabled);
  source.count = 1100;
  Update();
  EXPECT_EQ(picture.First(), 950);

  // 10 records short of the end of 1100: the page (150) is at least 90 % of the rest (160).
  picture.OnHScroll(Scroll::ThumbTrack, 940);
  source.count = 1200;
  Update();
  EXPECT_TRUE(picture.Following());
  EXPECT_EQ(picture.First(), 1050);

  // Scrolled back: the window stays, and nothing is read again while nothing changed.
  picture.OnHScroll(Scroll::ThumbTrack, 300);
  const std::size_t reads = source.windowsLoaded.size();
  source.count = 1300;
  Update();
  EXPECT_FALSE(picture.Following());
  EXPECT_EQ(picture.First(), 300);
  EXPECT_EQ(source.windowsLoaded.size(), reads);

  picture.JumpToEnd();
  Update(false, true);
  EXPECT_TRUE(picture.Following());
  EXPECT_EQ(picture.First(), 1150);
  EXPECT_FALSE(picture.ScrollState().EndButtonEnabled);
}

TEST_F(OsziPicture, FullRingReloadsTheFixedWindowOnEveryUpdate) {
  source.maxSampleCount = source.count = 1000000;
  Update();
  picture.OnHScroll(Scroll::ThumbTrack, 500000);
  const std::size_t reads = source.windowsLoaded.size();
  Update();
  Update();
  EXPECT_EQ(picture.First(), 500000);
  EXPECT_EQ(source.windowsLoaded.size(), reads + 2);
  EXPECT_EQ(picture.ScrollState().Maximum, 1000000);
}

TEST_F(OsziPicture, FewRecordsDisableTheScrollBar) {
  source.count = 100;
  Update();
  EXPECT_FALSE(picture.ScrollState().Enabled);
  EXPECT_FALSE(picture.ScrollState().EndButtonEnabled);
  EXPECT_EQ(picture.First(), 0);
}

TEST_F(OsziPicture, LeftClickPlacesTheCursorOnExistingRecordsRightClickRemovesIt) {
  Update();
  EXPECT_TRUE(picture.OnMouse({0, 100}, Qt::LeftButton).Changed);
  EXPECT_EQ(picture.Cursor(), 850);
  EXPECT_EQ(source.singlesLoaded.back(), 850);
  EXPECT_TRUE(picture.OnMouse({400, 100}, Qt::LeftButton).Changed);
  EXPECT_EQ(picture.Cursor(), 850 + 149);
  EXPECT_TRUE(picture.OnMouse({398, 50}, Qt::NoButton).ResizeCursor);  // over the cursor line

  // In the strip nothing happens.
  EXPECT_FALSE(picture.OnMouse({200, 310}, Qt::RightButton).Changed);
  EXPECT_EQ(picture.Cursor(), 999);
  EXPECT_TRUE(picture.OnMouse({200, 100}, Qt::RightButton).Changed);
  EXPECT_EQ(picture.Cursor(), -1);
}

TEST_F(OsziPicture, CursorNeverLandsBehindTheLastRecord) {
  source.count = 100;
  Update();
  EXPECT_FALSE(picture.OnMouse({390, 100}, Qt::LeftButton).Changed);
  EXPECT_EQ(picture.Cursor(), -1);
  EXPECT_TRUE(picture.OnMouse({200, 100}, Qt::LeftButton).Changed);
  EXPECT_EQ(picture.Cursor(), 75);
}

TEST_F(OsziPicture, CursorShowsItsLineAndOnlyValuesThatCouldBeRead) {
  source.HorizontalTrack(0, 0, 10, 250.0f);
  Update();
  picture.OnHScroll(Scroll::ThumbTrack, 500);
  picture.OnMouse({200, 100}, Qt::LeftButton);
  const QRect values(300, 36, 100, 20);  // below the record number and its time
  QImage image = Render(picture);
  EXPECT_EQ(Pixel(image, 200, 100), COnlineMessungGrafik::kCursorBlue);
  EXPECT_EQ(Pixel(image, 200, 2), COnlineMessungGrafik::kCursorBlue);  // top triangle
  EXPECT_GT(CountReddish(image, values), 10);

  source.singleReadable = false;
  picture.OnMouse({210, 100}, Qt::LeftButton);
  image = Render(picture);
  EXPECT_EQ(CountReddish(image, values), 0);

  // Back at the start of the recording the cursor goes.
  picture.OnHScroll(Scroll::ThumbTrack, 0);
  EXPECT_EQ(picture.Cursor(), -1);
}

// The cursor keeps its record while it is scrolled out of sight, but neither its line nor its
// readout (record number, time, values) stays on screen meanwhile.
TEST_F(OsziPicture, TheCursorAndItsReadoutLeaveTheScreenWithItsRecord) {
  source.HorizontalTrack(0, 0, 10, 250.0f);
  Update();
  picture.OnHScroll(Scroll::ThumbTrack, 500);
  picture.OnMouse({200, 100}, Qt::LeftButton);
  const int cursor = picture.Cursor();
  const QRect readout(300, 0, 100, 34);
  EXPECT_GT(CountBluish(Render(picture), readout), 20) << "record number and time";

  ASSERT_TRUE(picture.OnHScroll(Scroll::PageRight, 0));
  EXPECT_EQ(picture.Cursor(), cursor);
  const QImage away = Render(picture);
  EXPECT_EQ(CountBluish(away, QRect(QPoint(0, 0), kPlot.size())), 0);
  EXPECT_EQ(CountReddish(away, QRect(300, 0, 100, 100)), 0) << "no values";

  ASSERT_TRUE(picture.OnHScroll(Scroll::PageLeft, 0));
  const QImage back = Render(picture);
  EXPECT_GT(CountBluish(back, readout), 20);
  EXPECT_EQ(Pixel(back, 200, 100), COnlineMessungGrafik::kCursorBlue);
}

// The time graph numbers its divisions with the records at them, along the bottom of the plot.
TEST_F(OsziPicture, TheTimeGraphNumbersTheRecordsAtItsDivisions) {
  Update();
  const QRect firstLabel(2, 300 - 16, 34, 14);
  EXPECT_GT(CountGreyish(Render(picture), firstLabel), 5);
  source.settings.GraphMode = OsziChannelSettings::kXYGraph;
  Update();
  EXPECT_EQ(CountGreyish(Render(picture), firstLabel), 0) << "no record axis on the X/Y graph";
}

TEST_F(OsziPicture, AccumulationPilesUpUntilReset) {
  source.settings.AccuActive = 1;
  source.settings.AccuReset = 1;
  source.HorizontalTrack(0, 0, 399, 100.0f);
  Update();
  ASSERT_NE(picture.AccumulationImage(), nullptr);
  EXPECT_EQ(source.settings.AccuReset, 0);
  Render(picture);
  source.HorizontalTrack(0, 0, 399, 120.0f);
  Update();
  QImage image = Render(picture);
  EXPECT_GT(CountColour(image, QRect(0, 100, 400, 1), kRed), 390);
  EXPECT_GT(CountColour(image, QRect(0, 120, 400, 1), kRed), 390);

  source.settings.AccuReset = 1;
  Update();
  image = Render(picture);
  EXPECT_EQ(CountColour(image, QRect(0, 100, 400, 1), kRed), 0);
  EXPECT_GT(CountColour(image, QRect(0, 120, 400, 1), kRed), 390);
}

TEST_F(OsziPicture, AccumulationImageFollowsThePlotSize) {
  source.settings.AccuActive = 1;
  source.settings.AccuReset = 1;
  Update();
  picture.Update(&source, QRect(0, 0, 500, 300), false, false);
  ASSERT_NE(picture.AccumulationImage(), nullptr);
  EXPECT_EQ(picture.AccumulationImage()->size(), QSize(500, 300));
  picture.Update(&source, QRect(0, 0, 0, 0), false, false);
  EXPECT_EQ(picture.AccumulationImage(), nullptr);
}

TEST(OsziLegend, WrapsBeforeTheCursorValuesColumn) {
  using Points = std::vector<QPoint>;
  EXPECT_EQ(COnlineMessungGrafik::LegendPositions({100, 100, 100}, 400, true),
            (Points{{6, 6}, {131, 6}, {6, 34}}));
  // An entry ending exactly at the reserve still fits.
  EXPECT_EQ(COnlineMessungGrafik::LegendPositions({100, 163}, 400, true), (Points{{6, 6}, {131, 6}}));
  EXPECT_EQ(COnlineMessungGrafik::LegendPositions({100, 164}, 400, false), (Points{{6, 6}, {6, 21}}));
}

TEST_F(OsziPicture, LegendNamesEachShownTrackInItsColour) {
  source.HorizontalTrack(0, 0, 10, 250.0f);
  Update();
  EXPECT_EQ(CountReddish(Render(picture), QRect(0, 0, 200, 40)), 0);
  source.settings.ShowLegend = 1;
  const QImage image = Render(picture);
  EXPECT_EQ(CountColour(image, QRect(6, 6, 9, 9), kRed), 81);  // the colour square
  EXPECT_GT(CountReddish(image, QRect(15, 4, 150, 30)), 20);    // name and value per division
}

TEST_F(OsziPicture, FrameRateNeedsTenTimedPaintsAndMakerMode) {
  Update();
  Render(picture);
  EXPECT_EQ(picture.FrameRate(), COnlineMessungGrafik::kNoFrameRate);
  source.makerMode = true;
  for (int paint = 0; paint < 10; ++paint) Render(picture);
  EXPECT_EQ(picture.FrameRate(), COnlineMessungGrafik::kNoFrameRate);
  Render(picture);
  EXPECT_GT(picture.FrameRate(), 0.0);
  EXPECT_LT(picture.FrameRate(), COnlineMessungGrafik::kNoFrameRate);
}

}  // namespace

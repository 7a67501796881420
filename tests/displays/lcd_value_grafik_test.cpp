// The seven-segment display and its texts, read back from the picture it paints.
#include "SarnixApp/displays/lcd_value_grafik.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "SarnixApp/displays/measured_value_format.h"
#include "tests/displays/display_reading.h"
#include "tests/support/test_support.h"

namespace {

using display_reading::LampColour;
using display_reading::Reading;
using display_reading::Rendered;
using Lamp = CLCDValueGrafik::Lamp;

// Twice the design size: every segment several pixels wide.
const QSize kSize(524, 92);

struct FormatCase {
  const char* name;
  MeasuredValueFormat format;
  double value;
  std::optional<QString> text;  // none: the overflow pattern
  QString reading;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class DisplayedValue : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DisplayedValue, TextAndPicture) {
  const FormatCase& c = GetParam();
  const std::optional<QString> text = c.format.Text(c.value);
  EXPECT_EQ(text, c.text);
  CLCDValueGrafik display;
  if (text) {
    display.SetText(*text);
  } else {
    display.SetOverflow(c.value < 0);
  }
  EXPECT_EQ(Reading(Rendered(display, kSize)), c.reading);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DisplayedValue,
    ::testing::Values(
        // Six blank cells, the plus sign left of them.
        FormatCase{"CountValue", MeasuredValueFormat::ForCountValue(), 1234, "      +1234", " +______1234"},
        // The point takes no place: it lights at the lower right of the 2.
        FormatCase{"ThreeDecimals", MeasuredValueFormat::ForMeasValue(3), 12.5, "     +12.500", " +_____12.500"},
        FormatCase{"NoDecimals", MeasuredValueFormat::ForMeasValue(0), -12.4, "        -12", " -________12"},
        FormatCase{"Negative", MeasuredValueFormat::ForMeasValue(2), -7.25, "       -7.25", " -_______7.25"},
        // Every cell filled, the sign at the far left.
        FormatCase{"ElevenDigits", MeasuredValueFormat::ForCountValue(), 12345678901.0, "+12345678901", "+12345678901"},
        // Too long: decimals go first, rounded again, never integer digits.
        FormatCase{"DecimalsDropped", MeasuredValueFormat::ForMeasValue(3), 123456789.46, "+123456789.5",
                   " +123456789.5"},
        // An integer part the cells cannot hold: dashes, not a value wrong by powers of ten.
        FormatCase{"CountOverflow", MeasuredValueFormat::ForCountValue(), 123456789012.0, std::nullopt, " +----------"},
        FormatCase{"NegativeOverflow", MeasuredValueFormat::ForMeasValue(4), -1e12, std::nullopt, " -----------"},
        FormatCase{"NotANumber", MeasuredValueFormat::ForMeasValue(2), std::nan(""), std::nullopt, " +----------"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(LcdValueGrafik, ABlankDisplayShowsTenUnlitCellsWithoutASign) {
  CLCDValueGrafik display;
  display.SetText(QStringLiteral("+42"));
  display.SetText({}, true);
  EXPECT_EQ(Reading(Rendered(display, kSize)), "  __________");
}

TEST(LcdValueGrafik, TheLampsShowTheirStates) {
  struct Case {
    bool errorLit;
    bool referenceLit;
    bool referenceGreen;
    QColor error;
    QColor reference;
  };
  const QColor amber = CLCDPlus::kLit;
  for (const Case& c : {Case{false, false, false, CLCDValueGrafik::kErrorUnlit, CLCDValueGrafik::kReferenceUnlit},
                        Case{true, true, false, CLCDValueGrafik::kErrorLit, amber},
                        Case{false, false, true, CLCDValueGrafik::kErrorUnlit, CLCDValueGrafik::kReferenceGreen},
                        Case{false, true, true, CLCDValueGrafik::kErrorUnlit, CLCDValueGrafik::kReferenceGreen}}) {
    SCOPED_TRACE(testing::Message() << c.errorLit << c.referenceLit << c.referenceGreen);
    CLCDValueGrafik display;
    display.SetState(true, c.errorLit, true, c.referenceLit, c.referenceGreen);
    const QImage picture = Rendered(display, kSize);
    EXPECT_EQ(LampColour(picture, Lamp::Error), c.error);
    EXPECT_EQ(LampColour(picture, Lamp::Reference), c.reference);
  }
  CLCDValueGrafik hidden;
  hidden.SetState(false, true, false, true, false);
  EXPECT_EQ(LampColour(Rendered(hidden, kSize), Lamp::Error), Qt::black) << "a lamp not shown is not drawn";
}

TEST(LcdValueGrafik, ThePictureScalesWithItsRectangleAndPixelRatio) {
  CLCDValueGrafik display;
  display.SetText(QStringLiteral("+12345678901"));
  display.SetState(true, true, true, true, false);
  // A wide, a tall and the design rectangle: all of it readable, nothing cut off.
  for (const QSize size : {QSize(262, 46), QSize(900, 60), QSize(300, 200)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    const QImage single = Rendered(display, size, 1);
    const QImage doubled = Rendered(display, size, 2);
    EXPECT_EQ(doubled.size(), size * 2);
    EXPECT_EQ(Reading(single), "+12345678901");
    EXPECT_EQ(Reading(doubled), "+12345678901");
    EXPECT_EQ(LampColour(doubled, Lamp::Error), CLCDValueGrafik::kErrorLit);
    // The same picture at double density: shrunk back it matches the single-density one.
    const QImage shrunk = doubled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int different = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QColor a = single.pixelColor(x, y);
        const QColor b = shrunk.pixelColor(x, y);
        different += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) > 96;
      }
    EXPECT_LT(different, size.width() * size.height() / 50);
  }
}

// The kept glyph pictures follow a new target size or pixel ratio: painted, the picture is the full
// render at each.
TEST(LcdValueGrafik, APaintedPictureFollowsANewSizeAndPixelRatio) {
  QWidget target;
  CLCDValueGrafik display;
  display.SetText(QStringLiteral("+12345678.901"));
  const std::pair<QSize, qreal> targets[] = {{kSize, 1.0}, {QSize(196, 34), 1.0}, {QSize(196, 34), 2.0}, {kSize, 1.5}};
  for (const auto& [size, ratio] : targets) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " at " << ratio);
    display.SetTarget(&target, QRect(QPoint(0, 0), size));
    display.Invalidate();
    QImage painted(size * ratio, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(ratio);
    QPainter painter(&painted);
    display.Paint(painter);
    painter.end();
    EXPECT_EQ(painted, Rendered(display, size, ratio));
  }
}

TEST(LcdValueGrafik, InvalidateRepaintsTheTargetWithTheNewText) {
  QWidget target;
  target.resize(kSize);
  CLCDValueGrafik display;
  display.SetTarget(&target, target.rect());
  const auto paintedReading = [&] {
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    display.Paint(painter);
    return Reading(image);
  };
  display.SetText(QStringLiteral("+1"));
  display.Invalidate();
  EXPECT_EQ(paintedReading(), "          +1");
  display.SetText(QStringLiteral("-2"));
  EXPECT_EQ(paintedReading(), "          +1") << "the cached picture stays until invalidated";
  display.Invalidate();
  EXPECT_EQ(paintedReading(), "          -2");
}

// Counts the repaints the display asks of it and collects the regions repainted; paints the
// display itself when given it.
class PaintCounter : public QWidget {
 public:
  int paints = 0;
  QRegion repainted;
  CLCDValueGrafik* display = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    repainted += event->region();
    if (!display) return;
    QPainter painter(this);
    display->Paint(painter);
  }
};

// The display on a shown widget, at a pixel ratio and rectangle size.
class PaintedPicture : public ::testing::TestWithParam<std::tuple<qreal, QSize>> {
 protected:
  void SetUp() override {
    target_.resize(size_);
    display_.SetTarget(&target_, target_.rect());
    display_.SetText(QStringLiteral("+98"));
    display_.Invalidate();
    target_.show();
    ASSERT_TRUE(test_support::RunUntil([&] { return target_.paints > 0; }));
  }

  // What Paint() draws into a bitmap of the pixel ratio.
  QImage Painted() {
    QImage painted(size_ * ratio_, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(ratio_);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    display_.Paint(painter);
    return painted;
  }

  // Invalidates the display and waits for the target's repaint; the region it repainted.
  QRegion Repainted() {
    const int before = target_.paints;
    target_.repainted = QRegion();
    display_.InvalidateIfChanged();
    EXPECT_TRUE(test_support::RunUntil([&] { return target_.paints > before; }));
    return target_.repainted;
  }

  const qreal ratio_ = std::get<0>(GetParam());
  const QSize size_ = std::get<1>(GetParam());
  PaintCounter target_;
  CLCDValueGrafik display_;
};

// The picture Paint() keeps, redrawn place by place over a kept panel with lamps, is the one a
// full render draws, whichever of text and lamps changed last; the target repaints every pixel
// that changed, and for a single digit little more.
TEST_P(PaintedPicture, IsTheFullRenderAfterEveryChange) {
  struct Change {
    const char* name;
    std::function<void(CLCDValueGrafik&)> apply;
    bool oneDigit = false;
  };
  const auto text = [](const char* shown) {
    return [=](CLCDValueGrafik& d) { d.SetText(QString::fromLatin1(shown)); };
  };
  const Change changes[] = {
      {"one up", text("+99"), true},
      {"carry", text("+100")},
      {"one up after the carry", text("+101"), true},
      {"sign", text("-101")},
      {"point moves", text("+10.1")},
      {"point moves again", text("+1.01")},
      {"lamps", [](CLCDValueGrafik& d) { d.SetState(true, true, true, false, false); }},
      {"one up after the lamps", text("+1.02"), true},
      {"overflow", [](CLCDValueGrafik& d) { d.SetOverflow(true); }},
      {"blank", [](CLCDValueGrafik& d) { d.SetText({}, true); }},
      {"lamps again", [](CLCDValueGrafik& d) { d.SetState(true, false, true, true, true); }},
      {"every cell", text("+12345678901")},
      {"one up in every cell", text("+12345678902"), true},
      {"sign of every cell", text("-12345678902")},
  };
  QImage before = Painted();
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply(display_);
    const QRegion repainted = Repainted();
    const QImage after = Painted();
    ASSERT_EQ(after, Rendered(display_, size_, ratio_));
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) {
        if (after.pixel(x, y) == before.pixel(x, y)) continue;
        const QPoint logical(static_cast<int>(x / ratio_), static_cast<int>(y / ratio_));
        ASSERT_TRUE(repainted.contains(logical)) << "pixel " << x << "," << y << " changed, not repainted";
      }
    if (change.oneDigit) {
      EXPECT_LT(repainted.boundingRect().width(), size_.width() / 4);
    }
    before = after;
  }
}

INSTANTIATE_TEST_SUITE_P(
    LcdValueGrafik, PaintedPicture,
    // Twice the design size, and the dialog's smallest, where neighbouring cells are a pixel apart.
    ::testing::Combine(::testing::Values(1.0, 1.5, 2.0), ::testing::Values(kSize, QSize(196, 34))),
    [](const testing::TestParamInfo<PaintedPicture::ParamType>& info) {
      const QSize size = std::get<1>(info.param);
      return "Ratio" + std::to_string(static_cast<int>(std::get<0>(info.param) * 10)) + "_" +
             std::to_string(size.width()) + "x" + std::to_string(size.height());
    });

struct RepaintCase {
  const char* name;
  std::function<void(CLCDValueGrafik&)> change;
  bool repaints;
};

void PrintTo(const RepaintCase& c, std::ostream* out) { *out << c.name; }

class RepaintOnChange : public ::testing::TestWithParam<RepaintCase> {};

TEST_P(RepaintOnChange, OnlyAChangedPictureIsRepainted) {
  PaintCounter target;
  target.resize(kSize);
  CLCDValueGrafik display;
  target.display = &display;
  display.SetTarget(&target, target.rect());
  target.show();
  display.SetText(QStringLiteral("+42"));
  display.SetState(true, false, true, true, false);
  display.InvalidateIfChanged();
  ASSERT_TRUE(test_support::RunUntil([&] { return target.paints > 0; }));
  QCoreApplication::sendPostedEvents();
  const int before = target.paints;

  GetParam().change(display);
  display.InvalidateIfChanged();
  if (GetParam().repaints) {
    EXPECT_TRUE(test_support::RunUntil([&] { return target.paints > before; }));
  } else {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(target.paints, before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    LcdValueGrafik, RepaintOnChange,
    ::testing::Values(
        RepaintCase{"SameText", [](CLCDValueGrafik& d) { d.SetText(QStringLiteral("+42")); }, false},
        RepaintCase{"SameLamps", [](CLCDValueGrafik& d) { d.SetState(true, false, true, true, false); }, false},
        RepaintCase{"NewText", [](CLCDValueGrafik& d) { d.SetText(QStringLiteral("+43")); }, true},
        RepaintCase{"NewSign", [](CLCDValueGrafik& d) { d.SetText(QStringLiteral("-42")); }, true},
        RepaintCase{"ErrorLampLit", [](CLCDValueGrafik& d) { d.SetState(true, true, true, true, false); }, true},
        RepaintCase{"Overflow", [](CLCDValueGrafik& d) { d.SetOverflow(false); }, true},
        // The picture ends as it was: nothing to repaint.
        RepaintCase{"ChangedAndBack",
                    [](CLCDValueGrafik& d) {
                      d.SetText(QStringLiteral("+1"));
                      d.SetText(QStringLiteral("+42"));
                    },
                    false}),
    [](const testing::TestParamInfo<RepaintCase>& info) { return std::string(info.param.name); });

}  // namespace

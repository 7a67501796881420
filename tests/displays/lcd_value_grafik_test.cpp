// The seven-segment display and its texts, read back from the picture it paints.
#include "SarnixApp/displays/lcd_value_grafik.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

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

// The picture Paint() keeps, its digit cells drawn over a kept panel with lamps, is the one a full
// render draws, whichever of text and lamps changed last.
TEST(LcdValueGrafik, ThePaintedPictureIsTheFullRenderAfterEveryChange) {
  QWidget target;
  target.resize(kSize);
  CLCDValueGrafik display;
  display.SetTarget(&target, target.rect());
  const std::function<void()> changes[] = {
      [&] { display.SetText(QStringLiteral("+12.5")); },
      [&] { display.SetState(true, true, true, false, false); },
      [&] { display.SetText(QStringLiteral("-7")); },
      [&] { display.SetState(true, false, true, true, true); },
      [&] { display.SetOverflow(true); },
      [&] { display.SetText({}, true); },
  };
  for (std::size_t step = 0; step < std::size(changes); ++step) {
    SCOPED_TRACE(testing::Message() << "change " << step);
    changes[step]();
    display.Invalidate();
    QImage painted(kSize, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    display.Paint(painter);
    painter.end();
    EXPECT_EQ(painted, Rendered(display, kSize));
  }
}

// Counts the repaints the display asks of it.
class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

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
  target.show();
  CLCDValueGrafik display;
  display.SetTarget(&target, target.rect());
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
        RepaintCase{"ChangedAndBack",
                    [](CLCDValueGrafik& d) {
                      d.SetText(QStringLiteral("+1"));
                      d.SetText(QStringLiteral("+42"));
                    },
                    true}),
    [](const testing::TestParamInfo<RepaintCase>& info) { return std::string(info.param.name); });

}  // namespace

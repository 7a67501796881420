// The progress bar with text, the multi-column list, the picture label, the caption line, the path field and the
// number label.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPainter>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

#include <memory>
#include <vector>

#include "SarnixApp/controls/filename_edit.h"
#include "SarnixApp/controls/group_line.h"
#include "SarnixApp/controls/number_label.h"
#include "SarnixApp/controls/sep_combo_box.h"
#include "SarnixApp/controls/static_plus.h"
#include "SarnixApp/controls/text_progress_ctrl.h"
#include "SarnixApp/controls/wheel_needs_focus.h"
#include "tests/controls/widget_test_support.h"

namespace {

// Distinct colours for the palette roles, so each painted role can be told apart by an exact pixel
// comparison; the tests never allow near matches.
const QColor kRed(200, 0, 0);
const QColor kGrey(230, 230, 230);
const QColor kNavy(0, 0, 160);
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 128, 0);
const QColor kMagenta(255, 0, 255);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

// --- CTextProgressCtrl

TEST(SmallControlsTest, ProgressPositionIsClampedToTheRange) {
  CTextProgressCtrl progress;
  progress.SetRange32(0, 1000000);
  // SetPos returns the position held before the call, so the first call reports the initial 0 and
  // the second the 250000 just set.
  EXPECT_EQ(progress.SetPos(250000), 0);
  // 1200000 lies above the upper bound, so the stored position is clamped to 1000000.
  EXPECT_EQ(progress.SetPos(1200000), 250000);
  EXPECT_EQ(progress.GetPos(), 1000000);
  // Below the lower bound the position is clamped to 0.
  progress.SetPos(-5);
  EXPECT_EQ(progress.GetPos(), 0);
}

TEST(SmallControlsTest, ProgressShowsRoundedPercentOrItsText) {
  struct Case {
    int lower, upper, position;
    const char* shown;
  };
  // The percent is taken relative to the lower bound and rounded to the nearest whole number: 1 of
  // 3 is 33.3 and shows 33%, 2 of 3 is 66.7 and shows 67%, 0 in -100..100 is halfway and shows
  // 50%, and 4999 of 1000000 is 0.4999 and shows 0%.
  const std::vector<Case> cases = {
      {0, 3, 1, "33%"}, {0, 3, 2, "67%"}, {-100, 100, 0, "50%"}, {0, 1000000, 1000000, "100%"}, {0, 1000000, 4999, "0%"}};
  for (const Case& c : cases) {
    CTextProgressCtrl progress;
    progress.SetRange32(c.lower, c.upper);
    progress.SetPos(c.position);
    EXPECT_EQ(progress.ShownText(), QString::fromLatin1(c.shown)) << c.lower << ".." << c.upper << " at " << c.position;
  }
  // With the percent switched off, ShownText is exactly the text that was set.
  CTextProgressCtrl progress;
  progress.SetText(QStringLiteral("1234 of 100000"));
  progress.SetShowPercent(false);
  EXPECT_EQ(progress.ShownText(), QStringLiteral("1234 of 100000"));
}

// The bar uses Highlight and the empty track Button; text over the empty track uses WindowText,
// and text over the bar switches to Window.
TEST(SmallControlsTest, ProgressTextChangesColourWhereTheBarPassesUnderIt) {
  CTextProgressCtrl progress;
  QPalette colours = progress.palette();
  colours.setColor(QPalette::Highlight, kRed);
  colours.setColor(QPalette::Button, kGrey);
  colours.setColor(QPalette::WindowText, kNavy);
  colours.setColor(QPalette::Window, kYellow);
  progress.setPalette(colours);
  progress.setFont(SharpFont());
  progress.resize(402, 24);
  progress.SetRange32(0, 1000000);
  progress.SetPos(250000);
  progress.SetShowPercent(false);
  // A long run of X makes the centred text reach over both the filled and the empty part, which
  // the checks below rely on.
  progress.SetText(QString(40, u'X'));

  const QImage image = Grabbed(progress);
  const int bar = CountInRow(image, 1, kRed);  // the top inner row, above the text
  const int empty = CountInRow(image, 1, kGrey);
  // At 250000 of 1000000, the filled part must be exactly a quarter of the inner track in that
  // row.
  EXPECT_EQ(bar, (bar + empty) / 4);
  ASSERT_GT(bar, 0);

  // The bar is taken to start one pixel in from the left edge, so the filled area ends at x = 1 +
  // bar and the empty area takes the rest of the width.
  const QRect overBar(0, 0, 1 + bar, image.height());
  const QRect overEmpty(1 + bar, 0, image.width() - 1 - bar, image.height());
  // Over the bar only the Window colour may appear in the text, and over the empty track only
  // WindowText; finding the other colour on either side would mean the switch happens at the wrong
  // x.
  EXPECT_TRUE(Contains(image, overBar, kYellow));
  EXPECT_FALSE(Contains(image, overBar, kNavy));
  EXPECT_TRUE(Contains(image, overEmpty, kNavy));
  EXPECT_FALSE(Contains(image, overEmpty, kYellow));
}

// --- CSepComboBox

// The x positions where a column is silver over the whole height.
std::vector<int> SilverColumns(const QImage& image) {
  // A column counts only when every row matches the separator colour, so text running through a
  // column leaves it out.
  std::vector<int> columns;
  for (int x = 0; x < image.width(); ++x) {
    bool silver = true;
    for (int y = 0; y < image.height(); ++y) silver = silver && image.pixel(x, y) == CSepComboBox::kSeparatorColour;
    if (silver) columns.push_back(x);
  }
  return columns;
}

// Paints one item through DrawItem onto a white 200 by 16 image, so white marks every pixel that
// DrawItem left untouched.
QImage DrawnItem(const CSepComboBox& combo, int item) {
  QImage image(200, 16, QImage::Format_RGB32);
  image.fill(kWhite);
  QPainter painter(&image);
  combo.DrawItem(painter, image.rect(), item, false);
  return image;
}

// The leftmost and rightmost x of black pixels within [from, to).
std::pair<int, int> BlackSpan(const QImage& image, int from, int to) {
  // Both stay -1 when the range holds no black pixel, which makes the span checks below fail.
  int first = -1;
  int last = -1;
  for (int x = from; x < to; ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y) == kBlack) {
        if (first < 0) first = x;
        last = x;
      }
  return {first, last};
}

class SepComboBoxTest : public ::testing::Test {
 protected:
  // A white base and the sharp font make the item text come out as exact black on white; the three
  // items give the tests rows to attach column text and values to.
  void SetUp() override {
    QPalette colours = combo_.palette();
    colours.setColor(QPalette::Base, kWhite);
    combo_.setPalette(colours);
    combo_.setFont(SharpFont());
    combo_.addItems({QStringLiteral("0x0C"), QStringLiteral("0x10"), QStringLiteral("0x14")});
  }

  CSepComboBox combo_;
};

TEST_F(SepComboBoxTest, DrawsColumnsBesideSilverLines) {
  combo_.SetColumnCount(2);
  combo_.SetColumnWidth(0, 35);
  combo_.SetColumnText(0, 1, QStringLiteral("CFG1"));

  const QImage image = DrawnItem(combo_, 0);
  // Only x = 35 is fully silver: the line follows column 0's 35 pixels, and the last column gets
  // no line after it.
  EXPECT_EQ(SilverColumns(image), std::vector<int>{35});
  const auto [firstLeft, lastLeft] = BlackSpan(image, 0, 35);
  // The item's own text, "0x0C", stays inside column 0, clear of both its left edge and the
  // separator.
  EXPECT_GE(firstLeft, 1);
  EXPECT_LE(lastLeft, 34);
  const auto [firstRight, lastRight] = BlackSpan(image, 36, image.width());
  // Column 1's text starts a few pixels to the right of the separator at 35.
  EXPECT_GE(firstRight, 38);
  EXPECT_LE(firstRight, 40);  // "C" starts at the cell's left edge
  EXPECT_GT(lastRight, firstRight);
}

TEST_F(SepComboBoxTest, ColumnCountKeepsWidthsAndIgnoresColumnsBeyondIt) {
  combo_.SetColumnWidth(0, 35);
  // A width set before the column count is raised is kept.
  combo_.SetColumnCount(3);
  // The second line sits 50 pixels after the first, which is the width column 1 has when none is
  // set; the third column gets no line.
  EXPECT_EQ(SilverColumns(DrawnItem(combo_, 0)), (std::vector<int>{35, 85}));
  // With three columns only indexes 0 to 2 exist, so a width for column 3 changes nothing.
  combo_.SetColumnWidth(3, 10);
  EXPECT_EQ(SilverColumns(DrawnItem(combo_, 0)), (std::vector<int>{35, 85}));
  // Column 1 now takes 20 pixels, which moves the second line to 35 + 20 = 55.
  combo_.SetColumnWidth(1, 20);
  EXPECT_EQ(SilverColumns(DrawnItem(combo_, 0)), (std::vector<int>{35, 55}));

  // Column 3 is beyond the count and item 7 is beyond the three items, so both calls are dropped.
  combo_.SetColumnText(0, 3, QStringLiteral("beyond"));
  combo_.SetColumnText(7, 1, QStringLiteral("no item"));
  combo_.SetColumnText(1, 2, QStringLiteral("CFG2"));
  // Column 0 reports the item's own text.
  EXPECT_EQ(combo_.GetColumnText(1, 0), QStringLiteral("0x10"));
  EXPECT_EQ(combo_.GetColumnText(1, 2), QStringLiteral("CFG2"));
  // The text aimed at column 3 was not stored, so it reads back empty.
  EXPECT_EQ(combo_.GetColumnText(0, 3), QString());
}

TEST_F(SepComboBoxTest, ItemRecordsGoWithTheirItems) {
  combo_.SetItemValue(0, 8);
  combo_.SetItemValue(1, 16);
  combo_.SetItemValue(2, 32);
  combo_.SetColumnCount(2);
  combo_.SetColumnText(0, 1, QStringLiteral("CFG1"));
  EXPECT_EQ(combo_.GetItemValue(2), 32u);
  // Indexes past either end of the list read 0 rather than failing.
  EXPECT_EQ(combo_.GetItemValue(3), 0u);
  EXPECT_EQ(combo_.GetItemValue(-1), 0u);

  // Removing item 0 shifts the remaining records down with their items, so the former item 1 now
  // reports 16.
  combo_.removeItem(0);
  EXPECT_EQ(combo_.GetItemValue(0), 16u);
  // A newly inserted item gets a fresh record, with value 0 and no column text, even though it
  // sits where "CFG1" used to be.
  combo_.insertItem(0, QStringLiteral("0x0C"));
  EXPECT_EQ(combo_.GetItemValue(0), 0u);
  EXPECT_EQ(combo_.GetColumnText(0, 1), QString());
}

TEST_F(SepComboBoxTest, DisabledListShowsItsSelectionGreyOnTheWindowColour) {
  QPalette colours = combo_.palette();
  colours.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
  colours.setColor(QPalette::Disabled, QPalette::Base, kWhite);
  combo_.setPalette(colours);
  // Fusion is set explicitly so that the edit-field rectangle and the disabled drawing are the
  // same on every platform.
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  fusion->setParent(&combo_);  // a widget does not own its style; this goes with the widget
  combo_.setStyle(fusion);
  combo_.resize(160, 24);
  combo_.setCurrentIndex(1);
  combo_.setEnabled(false);

  // The style is asked for the edit field's rectangle; shrinking it by one pixel on each side
  // keeps the frame out of the checks.
  QStyleOptionComboBox option;
  option.initFrom(&combo_);
  const QRect field = combo_.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo_);
  const QImage image = Grabbed(combo_);
  const QRect inside = field.adjusted(1, 1, -1, -1);
  // The disabled field must show the grey disabled text on white, and no normal black text.
  EXPECT_TRUE(Contains(image, inside, QColor(128, 128, 128)));
  EXPECT_TRUE(Contains(image, inside, kWhite));
  EXPECT_FALSE(Contains(image, inside, kBlack));
}

// --- CStaticPlus

TEST(SmallControlsTest, PictureIsFittedAndPlacedByItsAlignment) {
  // The picture's 4:1 aspect ratio forces letterboxing in the 480 by 200 label.
  QImage picture(1600, 400, QImage::Format_RGB32);
  picture.fill(kRed);
  CStaticPlus label;
  QPalette colours = label.palette();
  colours.setColor(QPalette::Window, kNavy);
  label.setPalette(colours);
  label.setAutoFillBackground(true);
  label.resize(480, 200);
  label.SetImage(picture);

  // The picture is scaled to 480 by 120, keeping 4:1. Top alignment puts its top at row 0, and
  // vertical centring puts it at (200 - 120) / 2 = 40.
  struct Case {
    Qt::Alignment alignment;
    int top;
  };
  for (const Case& c : {Case{Qt::AlignLeft | Qt::AlignTop, 0}, Case{Qt::AlignLeft | Qt::AlignVCenter, 40}}) {
    label.SetImageAlignment(c.alignment);
    const QImage image = Grabbed(label);
    const int x = 479;  // the scaled picture spans the full width
    for (int y = 0; y < 200; ++y) {
      // Rows 1 to 118 below the top must be red and rows more than one past either edge must be
      // navy; the rows on the edges are not checked, which leaves a pixel of rounding either way.
      const bool inside = y >= c.top + 1 && y <= c.top + 118;
      const bool outside = y < c.top - 1 || y > c.top + 120;
      if (inside) {
        EXPECT_EQ(image.pixelColor(x, y), kRed) << "row " << y << " top " << c.top;
      } else if (outside) {
        EXPECT_EQ(image.pixelColor(x, y), kNavy) << "row " << y << " top " << c.top;
      }
    }
  }

  QImage disabledPicture(1600, 400, QImage::Format_RGB32);
  disabledPicture.fill(kGreen);
  // The last alignment set, vertical centring, still applies, so the disabled picture spans rows
  // 40 to 159 and the pixel at (240, 100) lies inside it.
  label.SetDisabledImage(disabledPicture);
  label.setEnabled(false);
  EXPECT_EQ(Grabbed(label).pixelColor(240, 100), kGreen);
}

// --- CGroupLine

class GroupLineTest : public ::testing::Test {
 protected:
  // Builds a 200 by 20 caption line reading "Parameter" with grey Window, magenta Light and green
  // Dark, so each part of the drawing has its own colour. The optional style is not owned; the
  // fixture's styles outlive every line a test makes.
  std::unique_ptr<CGroupLine> Line(CGroupLine::LineStyle lineStyle, QStyle* style = nullptr) {
    auto line = std::make_unique<CGroupLine>(QStringLiteral("Parameter"), nullptr, lineStyle);
    if (style) line->setStyle(style);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, kGrey);
    colours.setColor(QPalette::Light, kMagenta);
    colours.setColor(QPalette::Dark, kGreen);
    line->setPalette(colours);
    line->setAutoFillBackground(true);
    line->setFont(SharpFont());
    line->resize(200, 20);
    return line;
  }

  // QStyleFactory::create returns null for a style it does not know, which is why
  // ThemedLineIsOneFlatLine asserts on both before using them.
  std::unique_ptr<QStyle> classic_{QStyleFactory::create(QStringLiteral("Windows"))};
  std::unique_ptr<QStyle> fusion_{QStyleFactory::create(QStringLiteral("Fusion"))};
};

TEST_F(GroupLineTest, ClassicLineIsEtchedBesideTheCaption) {
  const auto line = Line(CGroupLine::LineStyle::Classic);
  const QFontMetrics metrics(line->font());
  // The line starts half a font height to the right of the caption, and its light row lies at that
  // same half height.
  const int gap = metrics.height() / 2;
  const int lineStart = metrics.horizontalAdvance(QStringLiteral("Parameter")) + gap;
  const QImage image = Grabbed(*line);
  for (int x : {lineStart, 199}) {
    // An etched line is a Light row with a Dark row directly above it, at the line's first pixel
    // and at the right edge alike.
    EXPECT_EQ(image.pixelColor(x, gap), kMagenta) << x;
    EXPECT_EQ(image.pixelColor(x, gap - 1), kGreen) << x;
  }
  // The pixel just before the line start is still background, so the gap is exactly half the font
  // height wide.
  EXPECT_EQ(image.pixelColor(lineStart - 1, gap), kGrey);
}

TEST_F(GroupLineTest, ThemedLineIsOneFlatLine) {
  ASSERT_TRUE(classic_ && fusion_);
  const auto themed = Line(CGroupLine::LineStyle::Themed);
  const auto automaticThemed = Line(CGroupLine::LineStyle::Automatic, fusion_.get());
  const auto automaticClassic = Line(CGroupLine::LineStyle::Automatic, classic_.get());
  const int gap = QFontMetrics(themed->font()).height() / 2;
  // Themed lines, and Automatic lines under Fusion, are a single row in kThemedLineColour with
  // plain background above it.
  for (CGroupLine* line : {themed.get(), automaticThemed.get()}) {
    const QImage image = Grabbed(*line);
    EXPECT_EQ(image.pixel(199, gap), CGroupLine::kThemedLineColour);
    EXPECT_EQ(image.pixelColor(199, gap - 1), kGrey);
  }
  // Under the Windows style, Automatic falls back to the classic look, so the Dark row reappears
  // above the line.
  EXPECT_EQ(Grabbed(*automaticClassic).pixelColor(199, gap - 1), kGreen);
}

TEST_F(GroupLineTest, RightAlignedCaptionHasItsLineOnTheLeft) {
  const auto line = Line(CGroupLine::LineStyle::Classic);
  line->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const QFontMetrics metrics(line->font());
  // With the caption on the right, the line runs from x = 0 to the caption's width plus the
  // half-font-height gap short of the right edge.
  const int lineEnd = 200 - metrics.horizontalAdvance(QStringLiteral("Parameter")) - metrics.height() / 2;
  const QImage image = Grabbed(*line);
  EXPECT_EQ(image.pixelColor(0, 10), kMagenta);
  EXPECT_EQ(image.pixelColor(lineEnd - 1, 10), kMagenta);
  EXPECT_EQ(image.pixelColor(lineEnd, 10), kGrey);
}

// --- CFilenameEdit

TEST(SmallControlsTest, PathIsShortenedInTheMiddleKeepingTheFileName) {
  // The path is long enough to need shortening in a 220-pixel field.
  const QString path = QStringLiteral("/home/engineer/measurements/streams/2024/Talqstream1.dat");
  CFilenameEdit field;
  field.setFont(SharpFont());
  field.resize(220, 24);
  field.show();  // a hidden widget gets its resize events only when shown
  field.SetPath(path);

  // The field is read-only and keeps the full path in its tooltip, while its text may be
  // shortened.
  EXPECT_TRUE(field.isReadOnly());
  EXPECT_EQ(field.toolTip(), path);
  const QString shown = field.text();
  const qsizetype ellipsis = shown.indexOf(QStringLiteral("..."));
  ASSERT_GT(ellipsis, 0) << shown.toStdString();
  // Everything before the ellipsis is the start of the real path, and everything from the ellipsis
  // on is ".../" followed by the file name.
  EXPECT_TRUE(path.startsWith(shown.left(ellipsis)));
  EXPECT_EQ(shown.mid(ellipsis), QStringLiteral(".../Talqstream1.dat"));
  EXPECT_LT(field.fontMetrics().horizontalAdvance(shown), 220);

  // Growing the field recomputes the text on resize; at 2000 pixels the whole path fits and is
  // shown as is.
  field.resize(2000, 24);
  EXPECT_EQ(field.text(), path);
  field.resize(40, 24);
  EXPECT_EQ(field.text(), QStringLiteral(".../Talqstream1.dat"));  // the file name is kept even when too wide
}

TEST(SmallControlsTest, PathWithoutFolderIsCutAtTheEnd) {
  const QFontMetrics metrics(SharpFont());
  const QString name = QStringLiteral("Talqstream_of_a_long_recording.dat");
  // Half the name's width forces a cut, and the name holds no slash, so the ellipsis goes at the
  // end.
  const int width = metrics.horizontalAdvance(name) / 2;
  const QString shown = CompactPath(name, metrics, width);
  ASSERT_TRUE(shown.endsWith(QStringLiteral("...")));
  // Dropping the three dots must leave a prefix of the name.
  EXPECT_TRUE(name.startsWith(shown.chopped(3)));
  EXPECT_LE(metrics.horizontalAdvance(shown), width);
  // A width of one pixel more must still give a result wider than half the available width, so the
  // cut keeps most of the room instead of trimming far too much.
  EXPECT_GT(metrics.horizontalAdvance(CompactPath(name, metrics, width + 1)) , width / 2);
}

// --- CNumberLabel

struct NumberLabelCase {
  const char* name;
  QString text;
  Qt::Alignment alignment;
  QSize size;
  int pointSize;
};

// Each NumberLabelCase runs PixelForPixel once, under its own name.
class NumberLabelLooksLikeALabel : public ::testing::TestWithParam<NumberLabelCase> {};

// Drawn from glyphs looked up once or by the label itself, the picture is the plain label's, pixel
// for pixel; a new text after the first paint and a new font are followed.
TEST_P(NumberLabelLooksLikeALabel, PixelForPixel) {
  const NumberLabelCase& param = GetParam();
  QLabel plain;
  CNumberLabel number;
  QFont font = plain.font();
  font.setPointSize(param.pointSize);
  // Both labels get the same alignment, size and starting text, so they can only differ through
  // how each one draws.
  for (QLabel* label : {&plain, static_cast<QLabel*>(&number)}) {
    label->setAlignment(param.alignment);
    label->setFixedSize(param.size);
    label->setText(QStringLiteral("0"));
  }
  (void)Grabbed(number);  // the glyphs of the first font are taken here
  for (QLabel* label : {&plain, static_cast<QLabel*>(&number)}) {
    // The new font and text come only after the number label has drawn once, so the glyphs it took
    // for the first font must not be reused.
    label->setFont(font);
    label->setText(param.text);
  }
  const QImage expected = Grabbed(plain);
  const QImage drawn = Grabbed(number);
  ASSERT_EQ(drawn.size(), expected.size());
  // Any single pixel that differs fails the comparison.
  EXPECT_TRUE(drawn == expected);
  // Counting the pixels that differ from the background rules out two blank images matching.
  const QRgb background = number.palette().color(QPalette::Window).rgb();
  int ink = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) ink += drawn.pixel(x, y) != background ? 1 : 0;
  }
  EXPECT_GT(ink, 20) << "the text is drawn";
}

// The cases cover a trailing space, a decimal comma, a plus sign, a space between digit groups and
// non-numeric text, each with a different alignment, size and point size.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberLabelLooksLikeALabel,
    ::testing::Values(
        NumberLabelCase{"RightCentred", QStringLiteral("-514.709 "), Qt::AlignRight | Qt::AlignVCenter, {90, 20}, 9},
        NumberLabelCase{"DecimalComma", QStringLiteral("0,10 "), Qt::AlignRight | Qt::AlignVCenter, {61, 23}, 11},
        NumberLabelCase{"LeftTop", QStringLiteral("+1.053"), Qt::AlignLeft | Qt::AlignTop, {70, 31}, 10},
        NumberLabelCase{"CentredBottom", QStringLiteral("12 345"), Qt::AlignHCenter | Qt::AlignBottom, {83, 27}, 8},
        NumberLabelCase{"NotANumber", QStringLiteral("nan "), Qt::AlignRight | Qt::AlignVCenter, {60, 20}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A wheel turn over a drop-down list or spin box changes its value only once it has the focus;
// otherwise the turn is left unaccepted, so the application hands it on to the page around it.
TEST(SmallControlsTest, TheWheelChangesAValueOnlyWithTheFocus) {
  CWheelNeedsFocus filter;
  // The filter watches every object in the application; it is removed when it is destroyed at the
  // end of the test.
  QApplication::instance()->installEventFilter(&filter);
  QWidget page;
  auto* list = new QComboBox(&page);
  list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  list->setCurrentIndex(1);
  auto* spin = new QSpinBox(&page);
  spin->setValue(50);
  auto* layout = new QVBoxLayout(&page);
  layout->addWidget(list);
  layout->addWidget(spin);
  page.show();
  // The window is made active and the test waits for it, so the setFocus calls below take effect.
  QApplication::setActiveWindow(&page);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  // Reads the current index of a drop-down list or the value of a spin box, so one loop can test
  // both.
  const auto value = [](QWidget* control) {
    if (auto* asList = qobject_cast<QComboBox*>(control)) return asList->currentIndex();
    return qobject_cast<QSpinBox*>(control)->value();
  };
  for (QWidget* control : std::initializer_list<QWidget*>{list, spin}) {
    SCOPED_TRACE(control->metaObject()->className());
    // StrongFocus rather than WheelFocus means a wheel turn by itself never moves the focus onto
    // the control.
    EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus) << "a wheel turn gives it no focus";
    const auto turn = [&] {
      // An angle delta of -120 is one wheel step downward, aimed at a point inside the control.
      QWheelEvent wheel(QPointF(5, 5), control->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(control, &wheel);
      return wheel.isAccepted();
    };
    // With the focus on the page, the control must leave the turn unaccepted and keep its value.
    page.setFocus();
    const int before = value(control);
    EXPECT_FALSE(turn()) << "handed on";
    EXPECT_EQ(value(control), before);
    // Once the control has the focus, the same turn is accepted and moves its value.
    control->setFocus();
    ASSERT_TRUE(control->hasFocus());
    EXPECT_TRUE(turn());
    EXPECT_NE(value(control), before);
  }
}

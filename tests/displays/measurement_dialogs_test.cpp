// The two measurement dialogs fed by hand-made device states and records, checked on what they
// paint: the display's reading and lamps, the LEDs' colours, the lit segment of each range bar.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>
#include <QRadioButton>
#include <map>

#include "SarnixApp/controls/static_grafik_invalidate.h"
#include "SarnixApp/displays/vel_measurement1_dlg.h"
#include "SarnixApp/displays/vel_measurement2_dlg.h"
#include "SarnixApp/res/string_table.h"
#include "tests/displays/display_reading.h"
#include "tests/support/test_support.h"

namespace {

using display_reading::Grabbed;
using display_reading::LampColour;
using display_reading::LedColour;
using display_reading::Reading;
using Lamp = CLCDValueGrafik::Lamp;

// Status words as the chips send them: the identification 0x90 in bits 23-16 above STAT.
constexpr std::uint32_t kAnswered = 0x00900000;

// The device as the dialogs see it, set by each test.
class MeasurementDialogTest : public ::testing::Test {
 protected:
  // Both channels get a nonzero chip type and measuring is switched on, so by default the dialogs
  // see an identified, running device. Tests undo one of these to show a device that has gone away
  // (ChipType 0) or has stopped measuring.
  MeasurementDialogTest() {
    for (int channel : {0, 1}) state_.ChipType[channel] = 1;
    state_.MeasurementActive = 1;
  }

  // The two lambdas read open_ and record_ only when the dialog calls them. A test can therefore
  // close a channel or change the record after Dialog() and have the dialog see it on its next
  // hint.
  MeasurementSources Sources() {
    return {state_, settings_, [this](int channel) { return open_[channel]; }, [this](int) { return record_; }};
  }

  // A hint as the document broadcasts it.
  static void Hint(CDialogEx& dialog, int hint) { dialog.OnDocUpdate(nullptr, hint, nullptr); }

  AcquisitionState state_;
  SettingsBlock settings_;
  // Both channels start open. Closing one is one of the two ways a test makes the device go away.
  std::array<bool, 2> open_ = {true, true};
  // Value-initialised, so every value in the record is zero until a test sets it.
  _STRUCT_WERTE_CALC record_{};
};

class Measurement1Test : public MeasurementDialogTest {
 protected:
  // Each call replaces the previous dialog, so a test can rebuild it in a loop. The
  // software-settings hint after show() makes the dialog take up settings_ before the first check.
  // Settings changed later need that hint again.
  CVelMeasurement1Dlg& Dialog(int channel) {
    dialog_ = std::make_unique<CVelMeasurement1Dlg>(Sources());
    dialog_->SetChannel(channel);
    dialog_->resize(560, 320);  // a wide bar: the display at about twice its design size
    dialog_->show();
    Hint(*dialog_, kHintSoftwareSettings);
    return *dialog_;
  }
  // The dialog's display child is grabbed as an image. Reading and LampColour then decode the
  // digits and lamps from its pixels.
  QImage Display() { return Grabbed(*dialog_->findChild<CStaticGrafikInvalidate*>("display")); }
  QString Unit() { return dialog_->findChild<QLabel*>("unit")->text(); }
  // Matches the button text exactly. If no button matches, it throws with that text, which fails
  // the test.
  QRadioButton& Choice(const char* text) {
    for (QRadioButton* button : dialog_->findChildren<QRadioButton*>()) {
      if (button->text() == QLatin1String(text)) return *button;
    }
    throw std::runtime_error(text);
  }
  // The colour of every LED shown, by its label.
  std::map<QString, QString> ShownLeds() {
    std::map<QString, QString> colours;
    for (CStatusLED* led : dialog_->findChildren<CStatusLED*>()) {
      if (led->isVisibleTo(dialog_.get())) colours[led->objectName()] = LedColour(*led);
    }
    return colours;
  }
  // The word is stored first because the dialog reads it when the status hint arrives.
  void ShowStatus(int channel, std::uint32_t word) {
    state_.StatusWord[channel] = word;
    Hint(*dialog_, kHintDeviceStatus);
  }

  std::unique_ptr<CVelMeasurement1Dlg> dialog_;
};

// leds is the complete expected map for the visible LEDs. The two lamp colours are compared with
// the colours picked from the display.
struct StatusCase {
  const char* name;
  int channel;
  std::uint32_t word;
  std::map<QString, QString> leds;
  QColor errorLamp;
  QColor referenceLamp;
};

// The error LEDs both chips have.
const std::vector<QString> kCommonErrors = {"ECGAIN", "ESGAIN", "ECOFF", "ESOFF", "ECADC", "ESADC", "EVLOW", "EFAST"};

// Appends to a copy. For example, kCommonErrors with {"EABZ"} gives nine names, with EABZ last.
std::vector<QString> With(std::vector<QString> names, std::initializer_list<const char*> more) {
  for (const char* name : more) names.emplace_back(QString::fromLatin1(name));
  return names;
}

// The LEDs of `changes` as given, the other `names` green.
std::map<QString, QString> AllGreenBut(std::map<QString, QString> changes, const std::vector<QString>& names) {
  // try_emplace never overwrites, so the colours given in changes win and only the remaining names
  // become green. Entries in changes that are not in names, such as the TRG LEDs, stay as given.
  for (const QString& name : names) changes.try_emplace(name, QStringLiteral("green"));
  return changes;
}

std::map<QString, QString> Coloured(const char* colour, const std::vector<QString>& names) {
  std::map<QString, QString> colours;
  for (const QString& name : names) colours[name] = QString::fromLatin1(colour);
  return colours;
}

// gtest prints the parameter with this when a case fails, so only the case name appears instead of
// the whole struct.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class StatusLeds : public Measurement1Test, public ::testing::WithParamInterface<StatusCase> {};

// The dialog is built on the case's channel before the word is shown, because ShowStatus hints the
// existing dialog.
TEST_P(StatusLeds, WhileMeasuring) {
  const StatusCase& c = GetParam();
  Dialog(c.channel);
  ShowStatus(c.channel, c.word);
  EXPECT_EQ(ShownLeds(), c.leds);
  const QImage display = Display();
  EXPECT_EQ(LampColour(display, Lamp::Error), c.errorLamp);
  EXPECT_EQ(LampColour(display, Lamp::Reference), c.referenceLamp);
}

// Each instance takes its case name, so the names must be unique and valid as identifiers. The
// expectations tie bits to LEDs. In kAnswered | 0x1001, bit 0 turns EVLOW red and bit 12 turns
// ZSTAT green. In 0x0400, bit 10 turns TRGTIM green. On channel 1, bit 4 turns EADOVR red. Unset
// trigger bits stay grey while unset error bits turn green, and only some red LEDs light the error
// lamp.
INSTANTIATE_TEST_SUITE_P(
    Words, StatusLeds,
    ::testing::Values(
        // EVLOW and ZSTAT on the Taliq chip: the error lamp red, the reference lamp amber.
        StatusCase{
            "TaliqVectorErrorReferenced", 0, kAnswered | 0x1001,
            AllGreenBut(
                {{"EVLOW", "red"}, {"TRGPIN", "grey"}, {"TRGTIM", "grey"}, {"TRGOVL", "grey"}, {"ZSTAT", "green"}},
                With(kCommonErrors, {"EABZ"})),
            CLCDValueGrafik::kErrorLit, CLCDPlus::kLit},
        StatusCase{"TaliqTriggeredByTimer", 0, kAnswered | 0x0400,
                   AllGreenBut({{"TRGPIN", "grey"}, {"TRGTIM", "green"}, {"TRGOVL", "grey"}, {"ZSTAT", "grey"}},
                               With(kCommonErrors, {"EABZ"})),
                   CLCDValueGrafik::kErrorUnlit, CLCDValueGrafik::kReferenceUnlit},
        // Bit 9 is EPGAL on the Morva module: red, but not an error for the lamp; no trigger LEDs.
        StatusCase{"MorvaAmplifierLow", 1, kAnswered | 0x0200,
                   AllGreenBut({{"EPGAL", "red"}, {"ZSTAT", "grey"}}, With(kCommonErrors, {"EADOVR", "EPGAH"})),
                   CLCDValueGrafik::kErrorUnlit, CLCDValueGrafik::kReferenceUnlit},
        StatusCase{"MorvaAdcOverdriven", 1, kAnswered | 0x0010,
                   AllGreenBut({{"EADOVR", "red"}, {"ZSTAT", "grey"}}, With(kCommonErrors, {"EPGAL", "EPGAH"})),
                   CLCDValueGrafik::kErrorLit, CLCDValueGrafik::kReferenceUnlit},
        // A failed read leaves 0: no answer, so nothing turns green.
        StatusCase{"TaliqNoAnswer", 0, 0,
                   Coloured("grey", With(kCommonErrors, {"EABZ", "TRGPIN", "TRGTIM", "TRGOVL", "ZSTAT"})),
                   CLCDValueGrafik::kErrorUnlit, CLCDValueGrafik::kReferenceUnlit}),
    [](const auto& info) { return std::string(info.param.name); });

// The order matters: the red EVLOW comes from a word shown while measuring. The error-free word
// that follows arrives after measuring stopped, and it must change neither the LED nor the error
// lamp.
TEST_F(Measurement1Test, TheLedsChangeOnlyWhileMeasuring) {
  Dialog(0);
  ShowStatus(0, kAnswered | 0x0001);
  EXPECT_EQ(ShownLeds()["EVLOW"], "red");
  state_.MeasurementActive = 0;
  ShowStatus(0, kAnswered);
  EXPECT_EQ(ShownLeds()["EVLOW"], "red") << "measuring stopped: the last state stays";
  EXPECT_EQ(LampColour(Display(), Lamp::Error), CLCDValueGrafik::kErrorLit);
}

// Both ways of losing the device must blank the reading and lamps and turn every shown LED grey.
TEST_F(Measurement1Test, TheDeviceGoingAwayBlanksDisplayAndLeds) {
  struct Case {
    const char* name;
    std::function<void()> goAway;
  };
  for (const Case& c : {Case{"channel closed", [this] { open_[0] = false; }},
                        Case{"chip not identified", [this] { state_.ChipType[0] = 0; }}}) {
    SCOPED_TRACE(c.name);
    // The previous pass closed the channel or cleared the chip type, so both are restored before
    // the dialog is rebuilt.
    open_ = {true, true};
    state_.ChipType[0] = 1;
    Dialog(0);
    record_.Value(kCountValue) = 1234;
    Hint(*dialog_, kHintNewValues);
    ShowStatus(0, kAnswered | 0x1001);
    // A count of 1234 shows as a space, the sign, six padding places and the digits. After the
    // device goes away, the sign goes too and all ten places are blank.
    ASSERT_EQ(Reading(Display()), " +______1234");

    c.goAway();
    Hint(*dialog_, kHintDeviceStatus);
    EXPECT_EQ(Reading(Display()), "  __________");
    EXPECT_EQ(LampColour(Display(), Lamp::Error), CLCDValueGrafik::kErrorUnlit);
    EXPECT_EQ(LampColour(Display(), Lamp::Reference), CLCDValueGrafik::kReferenceUnlit);
    for (const auto& [name, colour] : ShownLeds()) EXPECT_EQ(colour, "grey") << name.toStdString();
    // A new-values hint after the device has gone must not paint the record again.
    Hint(*dialog_, kHintNewValues);
    EXPECT_EQ(Reading(Display()), "  __________") << "no values without the chip";
  }
}

// In these cases, showValueMVAL 1 selects the measured value with the settings unit, and 0 selects
// the count value with "inc". resolution is the number of decimals. The measured value is
// multiplied by scale: -4000 × 0.5 reads -2000.
struct ValueCase {
  const char* name;
  int channel;
  int showValueMVAL;
  int resolution;
  double scale;
  double measValue;
  double countValue;
  QString reading;
  QString unit;
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

class ShownValue : public Measurement1Test, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ShownValue, OnNewValues) {
  const ValueCase& c = GetParam();
  // The settings are set before Dialog() because Dialog() sends the settings hint that the dialog
  // formats with.
  settings_.ShowValueMVAL = c.showValueMVAL;
  settings_.DisplayResolution = c.resolution;
  settings_.DisplayScale = c.scale;
  settings_.DisplayUnit = "mm";
  Dialog(c.channel);
  record_.Value(kMeasValue) = c.measValue;
  record_.Value(kCountValue) = c.countValue;
  Hint(*dialog_, kHintNewValues);
  EXPECT_EQ(Reading(Display()), c.reading);
  EXPECT_EQ(Unit(), c.unit);
}

// The readings keep ten places of digits and padding, and the point takes no place: "_____12.500"
// is five pads and five digits. In Overflow, 1e9 × 1e6 with two decimals cannot fit, so every
// place shows a dash.
INSTANTIATE_TEST_SUITE_P(
    Settings, ShownValue,
    ::testing::Values(ValueCase{"CountValue", 0, 0, 3, 1.0, 12.5, 1234, " +______1234", "inc"},
                      ValueCase{"MeasValueThreeDecimals", 0, 1, 3, 1.0, 12.5, 1234, " +_____12.500", "mm"},
                      ValueCase{"MeasValueScaled", 0, 1, 0, 0.5, -4000, 1234, " -______2000", "mm"},
                      // The Morva module has no measured value: its count value is shown.
                      ValueCase{"MorvaCountValue", 1, 1, 3, 1.0, 12.5, -77, " -________77", "inc"},
                      ValueCase{"Overflow", 0, 1, 2, 1e6, 1e9, 0, " +----------", "mm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Measurement1Test, SettingsAndTheValueChoiceReformatTheValueShown) {
  settings_.ShowValueMVAL = 1;
  settings_.DisplayResolution = 3;
  settings_.DisplayUnit = "mm";
  Dialog(0);
  record_.Value(kMeasValue) = 12.5;
  record_.Value(kCountValue) = 1234;
  Hint(*dialog_, kHintNewValues);
  ASSERT_EQ(Reading(Display()), " +_____12.500");

  // A settings hint alone reformats the value from the last record. No new values are needed for
  // the change in decimals and unit to show.
  settings_.DisplayResolution = 1;
  settings_.DisplayUnit = "um";
  Hint(*dialog_, kHintSoftwareSettings);
  EXPECT_EQ(Reading(Display()), " +_______12.5");
  EXPECT_EQ(Unit(), "um");

  // Clicking a choice writes ShowValueMVAL into settings_ and repaints at once, without any hint
  // from the test.
  Choice("Count value").click();
  EXPECT_EQ(settings_.ShowValueMVAL, 0);
  EXPECT_EQ(Reading(Display()), " +______1234") << "the value beside the unit is always the one chosen";
  EXPECT_EQ(Unit(), "inc");
  Choice("Meas. value").click();
  EXPECT_EQ(settings_.ShowValueMVAL, 1);
  EXPECT_EQ(Reading(Display()), " +_______12.5");
}

// On channel 1 the measured-value choice is disabled and the count value is checked, even though
// the setting asks for the measured value. Switching back to channel 0 checks the measured value
// again, because the setting was left at 1.
TEST_F(Measurement1Test, TheChannelDecidesControlsAndToolTips) {
  settings_.ShowValueMVAL = 1;
  Dialog(1);
  EXPECT_FALSE(Choice("Meas. value").isEnabled());
  EXPECT_TRUE(Choice("Count value").isChecked());
  auto* eadovr = dialog_->findChild<CStatusLED*>("EADOVR");
  ASSERT_NE(eadovr, nullptr);
  EXPECT_EQ(eadovr->toolTip(), "Error - EADOVR");
  // The string-table text uses CRLF, and the tooltip is expected with plain line feeds.
  EXPECT_EQ(dialog_->findChild<CStatusLED*>("ZSTAT")->toolTip(), StringTableText(ids::kTipZStat).replace("\r\n", "\n"));

  dialog_->SetChannel(0);
  EXPECT_TRUE(Choice("Meas. value").isChecked());
  EXPECT_EQ(dialog_->findChild<CStatusLED*>("EABZ")->toolTip(),
            "Error - EABZ\n\ngreen - No error at A/B/Z.\nred - The signals A, B and Z are invalid.");
}

class Measurement2Test : public MeasurementDialogTest {
 protected:
  using Row = CVelMeasurement2Dlg::Row;

  // Unlike the first dialog, no settings hint is sent. The tests here depend only on the record,
  // the state and the open channels.
  CVelMeasurement2Dlg& Dialog(int channel = 0) {
    dialog_ = std::make_unique<CVelMeasurement2Dlg>(Sources());
    dialog_->SetChannel(channel);
    dialog_->resize(385, 220);
    dialog_->show();
    return *dialog_;
  }
  void NewValues() { Hint(*dialog_, kHintNewValues); }

  // The lit segment of the row's bar as a level (-1 for none), read from its picture.
  int PaintedLevel(Row row) {
    CStaticLEDSensorStatus& bar = dialog_->Bar(row);
    const QImage picture = Grabbed(bar);
    static constexpr std::array<int, 5> kLevelOfSegment = {2, 1, 0, 4, 8};
    int level = -1;
    for (int segment = 0; segment < CStaticLEDSensorStatus::kSegments; ++segment) {
      const QPoint centre = CStaticLEDSensorStatus::SegmentRect(segment, bar.size()).center();
      if (picture.pixelColor(centre * picture.devicePixelRatio()) == CStaticLEDSensorStatus::kLitColours[segment]) {
        EXPECT_EQ(level, -1) << "one segment at a time";
        level = kLevelOfSegment[segment];
      }
    }
    return level;
  }

  std::unique_ptr<CVelMeasurement2Dlg> dialog_;
};

TEST_F(Measurement2Test, EveryThresholdIsStrictlyGreaterThan) {
  struct Case {
    int valueIndex;
    Row row;
    double value;
    int level;
  };
  Dialog();
  // The paired values pin each threshold as strictly greater. A cosine gain of exactly 0.77 stays
  // at level 1, while 0.7701 reaches level 0. A sine gain of 1.21 stays at level 4, while 1.2101
  // reaches level 8.
  for (const Case& c : {Case{kCosineGain, Row::kGainCosine, 0.77, 1}, Case{kCosineGain, Row::kGainCosine, 0.7701, 0},
                        Case{kSineGain, Row::kGainSine, 0.65, 2}, Case{kSineGain, Row::kGainSine, 0.95, 0},
                        Case{kSineGain, Row::kGainSine, 1.21, 4}, Case{kSineGain, Row::kGainSine, 1.2101, 8},
                        Case{kCosineOffset, Row::kOffsetCosine, -25, 1}, Case{kCosineOffset, Row::kOffsetCosine, 25, 0},
                        Case{kSineOffset, Row::kOffsetSine, 90, 4}, Case{kSineOffset, Row::kOffsetSine, -90.5, 2}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " value " << c.value);
    // The record is cleared for each case so that only the row under test has a nonzero value.
    record_ = {};
    record_.Value(c.valueIndex) = c.value;
    NewValues();
    EXPECT_EQ(PaintedLevel(c.row), c.level);
  }
}

TEST_F(Measurement2Test, TheVectorBarFollowsTheAmplitudeOfBothAdcValues) {
  Dialog();
  // The pairs form right triangles so their amplitudes are round: 300 and 400 give 500 (level 0),
  // and 360 and 480 give 600 (level 4). Negative signs do not change the level, since -300 and
  // -400.1 still give level 0. With the cosine at 0, a sine of 350 gives level 2 and 400 gives
  // level 1.
  for (const auto& [cosine, sine, level] :
       {std::tuple{300.0, 400.0, 0}, std::tuple{-300.0, -400.1, 0}, std::tuple{360.0, 480.0, 4},
        std::tuple{0.0, 350.0, 2}, std::tuple{0.0, 400.0, 1}, std::tuple{640.0, 120.0, 8}}) {
    SCOPED_TRACE(testing::Message() << cosine << ", " << sine);
    record_.Value(kCosineAdc) = cosine;
    record_.Value(kSineAdc) = sine;
    NewValues();
    EXPECT_EQ(PaintedLevel(Row::kVector), level);
  }
}

TEST_F(Measurement2Test, ValuesAreShownWithTheLocalDecimalPoint) {
  Dialog();
  record_.Value(kCosineGain) = 0.77;
  record_.Value(kCosineOffset) = -12.345;
  record_.Value(kSineAdc) = 512.25;
  NewValues();
  const QString point = QLocale::system().decimalPoint();
  // A gain shows three decimals and an offset two, each followed by a trailing space. The vector
  // row has no value label, so Value returns null for it.
  EXPECT_EQ(dialog_->Value(Row::kGainCosine)->text(), "0" + point + "770 ");
  EXPECT_EQ(dialog_->Value(Row::kOffsetCosine)->text(), "-12" + point + "35 ");
  EXPECT_EQ(dialog_->Value(Row::kAdcSine)->text(), "512" + point + "250 ");
  EXPECT_EQ(dialog_->Value(Row::kVector), nullptr);
}

TEST_F(Measurement2Test, AValueWiderThanTheRoomKeptForItIsShownWhole) {
  Dialog();
  QLabel& adc = *dialog_->Value(Row::kAdcSine);
  const int room = adc.width();
  // The label may widen to fit the text but never narrows again. After the wide -123456789.125,
  // even 12.5 leaves it wider than the starting room.
  for (const double value : {-1234.567, -123456789.125, 12.5}) {
    SCOPED_TRACE(value);
    record_.Value(kSineAdc) = value;
    NewValues();
    EXPECT_GE(adc.width(), adc.fontMetrics().horizontalAdvance(adc.text()));
  }
  EXPECT_GT(adc.width(), room) << "the widest value so far keeps its room";
}

TEST_F(Measurement2Test, AnAdcOverdriveStaysRedForTwoSecondsAfterTheLastSample) {
  Dialog();
  record_.Value(kCosineAdc) = 700;
  record_.Value(kSineAdc) = 100;
  NewValues();
  QElapsedTimer sinceOverdrive;
  sinceOverdrive.start();
  // A cosine of 700 lights level 8 on its own row, and the sine row is unaffected.
  EXPECT_EQ(PaintedLevel(Row::kAdcCosine), 8);
  EXPECT_EQ(PaintedLevel(Row::kAdcSine), 0);

  record_.Value(kCosineAdc) = 100;
  NewValues();
  EXPECT_EQ(PaintedLevel(Row::kAdcCosine), 8) << "held after the sample went back";
  // Half-way through, an overdrive of the other sign starts the two seconds again.
  ASSERT_TRUE(test_support::RunUntil([&] { return sinceOverdrive.elapsed() >= 1000; }));
  // Restarted before the sample, so the clock never runs behind the latch timer.
  sinceOverdrive.restart();
  // -651 counts as an overdrive, so the hold time starts again from this sample, not from the
  // first overdrive at 700.
  record_.Value(kCosineAdc) = -651;
  NewValues();
  record_.Value(kCosineAdc) = 100;
  NewValues();

  // The row goes back to level 0 only when the restarted hold runs out. The second argument gives
  // the wait more room than the two-second hold.
  ASSERT_TRUE(test_support::RunUntil([&] { return PaintedLevel(Row::kAdcCosine) == 0; }, 10000));
  // Window timers are coarse: they may run early by up to a twentieth of their period.
  EXPECT_GE(sinceOverdrive.elapsed(), 1850);
  EXPECT_EQ(PaintedLevel(Row::kAdcSine), 0);
}

TEST_F(Measurement2Test, MeasuringStoppedFreezesTheValuesAndTheDeviceGoingAwayClearsThem) {
  // Channel 1 is used, so the last step can close it through open_[1].
  Dialog(1);
  record_.Value(kCosineGain) = 1.0;
  record_.Value(kCosineOffset) = 100;
  NewValues();
  const QString shown = dialog_->Value(Row::kGainCosine)->text();
  // A cosine offset of 100 reads as level 8.
  EXPECT_EQ(PaintedLevel(Row::kOffsetCosine), 8);

  // With measuring stopped, neither the new values nor the status hint may change the label or the
  // bar. Both keep what was painted before.
  state_.MeasurementActive = 0;
  record_.Value(kCosineGain) = 0.5;
  record_.Value(kCosineOffset) = 0;
  NewValues();
  Hint(*dialog_, kHintDeviceStatus);
  EXPECT_EQ(dialog_->Value(Row::kGainCosine)->text(), shown);
  EXPECT_EQ(PaintedLevel(Row::kOffsetCosine), 8);

  // Closing the channel blanks every row: no segment is lit, and each label that exists is empty.
  // The vector row has no label and is skipped through the null check.
  open_[1] = false;
  Hint(*dialog_, kHintDeviceStatus);
  for (int row = 0; row < CVelMeasurement2Dlg::kRowCount; ++row) {
    EXPECT_EQ(PaintedLevel(static_cast<Row>(row)), -1) << row;
    if (QLabel* value = dialog_->Value(static_cast<Row>(row))) {
      EXPECT_TRUE(value->text().isEmpty()) << row;
    }
  }
}

}  // namespace

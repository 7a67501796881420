// The settings block in the profile: defaults, ranges, the scale as text, the adapter serial.
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <clocale>
#include <string>

#include "SarnixApp/shell/app_settings.h"

namespace {

// Each test gets its own INI file in a fresh temporary folder. The profile is declared after the
// folder, so it is built from the folder's path and destroyed before the folder is removed.
class AppSettingsTest : public ::testing::Test {
 protected:
  QTemporaryDir folder_;
  QSettings profile_{folder_.filePath("profile.ini"), QSettings::IniFormat};
};

TEST_F(AppSettingsTest, EmptyProfileGivesTheDefaultsAndWritesThemAll) {
  // Reading a profile with no keys must give exactly DefaultSettings(). The field checks below pin
  // a few of those defaults.
  const SettingsBlock settings = ReadSettings(profile_);
  EXPECT_EQ(settings, DefaultSettings());
  EXPECT_EQ(settings.SPI_ClockDivisor, 2);
  EXPECT_EQ(settings.SPI_HWA, 255);
  EXPECT_EQ(settings.SPI_WaitAfterRD0, 22);
  EXPECT_EQ(settings.TimerMeasurement, 100);
  EXPECT_EQ(settings.MaxSampleCount, 100000);
  EXPECT_EQ(settings.DisplayScale, 1.0);
  EXPECT_EQ(settings.StreamDirectory, "");  // the folder private to the user and the adapter

  // Writing the block puts all 21 of its keys under the Options group. The scale is stored as text
  // with six decimals, so 1.0 becomes "1.000000".
  WriteSettings(profile_, settings);
  profile_.beginGroup("Options");
  EXPECT_EQ(profile_.childKeys().size(), 21);
  EXPECT_EQ(profile_.value("DisplayScale").toString(), "1.000000");
  profile_.endGroup();
}

TEST_F(AppSettingsTest, StoredValuesRoundTripAndTheScaleIsText) {
  SettingsBlock changed = DefaultSettings();
  changed.SPI_ClockDivisor = 7;
  changed.SPI_HWA = 3;
  changed.TimerMeasurement = 250;
  changed.StreamDirectory = "/var/tmp/streams";
  changed.DisplayUnit = "mm";
  changed.DisplayScale = 0.001;
  WriteSettings(profile_, changed);
  EXPECT_EQ(ReadSettings(profile_), changed);

  // A scale stored by hand as "2.5" reads as 2.5 and is written back in the six-decimal form
  // "2.500000".
  profile_.setValue("Options/DisplayScale", "2.5");
  const SettingsBlock read = ReadSettings(profile_);
  EXPECT_EQ(read.DisplayScale, 2.5);
  WriteSettings(profile_, read);
  EXPECT_EQ(profile_.value("Options/DisplayScale").toString(), "2.500000");
}

// The profile is the same file whatever locale the program runs in.
TEST_F(AppSettingsTest, TheScaleIsWrittenWithADecimalPointInEveryLocale) {
  // The numeric locale is saved here and restored before any EXPECT runs, so later tests never run
  // under the German locale. The test is skipped where de_DE.UTF-8 is not installed.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  SettingsBlock changed = DefaultSettings();
  changed.DisplayScale = 2.5;
  WriteSettings(profile_, changed);
  const QString written = profile_.value("Options/DisplayScale").toString();
  const double read = ReadSettings(profile_).DisplayScale;
  // A comma written by an earlier version reads as the point it stood for.
  profile_.setValue("Options/DisplayScale", "0,25");
  const double repaired = ReadSettings(profile_).DisplayScale;
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(written, "2.500000");
  EXPECT_EQ(read, 2.5);
  EXPECT_EQ(repaired, 0.25);
}

TEST_F(AppSettingsTest, ValuesOutsideTheDialogRangesFallBackToTheirDefaults) {
  struct Case {
    const char* key;
    const char* stored;
  };
  // Each case stores one out-of-range or unparsable value. The whole block must then equal the
  // defaults, which shows that the bad key falls back and no other field moves. SPI_HWA 16 is
  // rejected here, while the check below shows that 15 is kept.
  for (const Case& c : {Case{"SPI_ClockDivisor", "1"}, Case{"SPI_ClockDivisor", "70000"}, Case{"SPI_HWA", "16"},
                        Case{"SPI_WaitAfterRD0", "-1"}, Case{"TimerMeasurement", "5"},
                        Case{"MaxSampleCount", "999999999"}, Case{"DisplayResolution", "9"},
                        Case{"ShowDebugOut", "2"}, Case{"DisplayScale", "nan"}, Case{"DisplayScale", "x"},
                        Case{"MaxSampleCount", "many"}}) {
    // The profile is emptied for each case, so an earlier case's bad value cannot be the one that
    // triggers the fallback.
    profile_.clear();
    profile_.setValue(QString("Options/") + c.key, c.stored);
    EXPECT_EQ(ReadSettings(profile_), DefaultSettings()) << c.key << " = " << c.stored;
  }
  profile_.clear();
  profile_.setValue("Options/SPI_HWA", 15);
  EXPECT_EQ(ReadSettings(profile_).SPI_HWA, 15);
}

// Texts are cut to what their fields hold, so an overlong value cannot slow down what shows it; the
// temporary folder, the stream folder's earlier default, stands for today's default.
TEST_F(AppSettingsTest, TextsAreCutToTheirFieldsAndTheEarlierStreamDefaultIsTheDefault) {
  // DisplayUnit is cut to kDisplayUnitLength characters and ExportDirectory to kPathLength. A
  // StreamDirectory equal to the temporary folder with a trailing slash reads as the empty
  // default. A subfolder of it is kept exactly as stored.
  profile_.setValue("Options/DisplayUnit", QString(100000, QLatin1Char('m')));
  profile_.setValue("Options/ExportDirectory", QString(10000, QLatin1Char('d')));
  profile_.setValue("Options/StreamDirectory", QDir::tempPath() + "/");
  const SettingsBlock read = ReadSettings(profile_);
  EXPECT_EQ(read.DisplayUnit, std::string(kDisplayUnitLength, 'm'));
  EXPECT_EQ(read.ExportDirectory.size(), kPathLength);
  EXPECT_EQ(read.StreamDirectory, "");
  profile_.setValue("Options/StreamDirectory", QDir::tempPath() + "/streams");
  EXPECT_EQ(ReadSettings(profile_).StreamDirectory, (QDir::tempPath() + "/streams").toStdString());
}

TEST_F(AppSettingsTest, DeviceSerialIsCutToFifteenCharactersAndNotPartOfTheBlock) {
  // Only the first 15 of the 19 stored characters are read back: "SX2400010123456".
  profile_.setValue("Options/DeviceSerialNo", "SX2400010123456789A");
  EXPECT_EQ(ReadDeviceSerialNo(profile_), "SX2400010123456");
  profile_.clear();
  // WriteSettings never writes the DeviceSerialNo key; only WriteDeviceSerialNo writes it.
  WriteSettings(profile_, DefaultSettings());
  EXPECT_FALSE(profile_.contains("Options/DeviceSerialNo"));
  WriteDeviceSerialNo(profile_, "SX240001A");
  EXPECT_EQ(ReadDeviceSerialNo(profile_), "SX240001A");
}

}  // namespace

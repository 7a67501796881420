// The sensor pages in their window against the emulated chips: EEPROM program, verify and read
// through the buttons, the busy state they share, a failed program that leaves the document
// alone, and the Morva module's calibration run to its data.
#include <gtest/gtest.h>

#include <QApplication>

#include "SarnixApp/config/morva_sensor_page.h"
#include "SarnixApp/config/taliq_sensor_page.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/displays/status_led.h"
#include "SarnixApp/displays/status_lights.h"
#include "SarnixApp/res/string_table.h"
#include "simulator/morva_module.h"
#include "tests/config/config_fixture.h"

namespace {

using test_support::RunUntil;

class SensorPagesTest : public ConfigFixture {
 protected:
  // Returns an empty string when nothing was shown, so a check against an expected text fails
  // instead of reading past the end of the list.
  QString LastMessage() const { return messages_.empty() ? QString() : messages_.back().text; }
};

TEST_F(SensorPagesTest, TaliqProgramVerifyAndReadThroughTheButtons) {
  Start();
  CConfigPageSensorTalqDlg page(*context_, *channels_[0]);
  page.show();
  CSensorActions& actions = page.Actions();
  ASSERT_TRUE(actions.ProgramButton().isEnabled());

  // "4 Incremente" and rate 128 chosen in the window, then programmed.
  QComboBox& width = page.List(TaliqSensorField::Zsignal);
  // setCurrentIndex alone does not emit activated. Emitting it by hand stands for a choice made by
  // the user, and that is what writes the document. Entry 2 of Zsignal and entry 12 of Irate give
  // 0x105C in the first half of the Taliq configuration.
  width.setCurrentIndex(2);
  emit width.activated(2);
  QComboBox& rate = page.List(TaliqSensorField::Irate);
  rate.setCurrentIndex(12);
  emit rate.activated(12);
  const std::uint16_t chosen = document_->Data().TalqConfig.Half(0);
  EXPECT_EQ(chosen, 0x105C);
  EXPECT_TRUE(document_->IsModified());

  // While the program runs, the channel is busy. Verify is disabled, and a read started through
  // StartEepromRead is refused rather than queued behind it.
  actions.ProgramButton().click();
  EXPECT_TRUE(channels_[0]->IsBusy());
  EXPECT_FALSE(actions.VerifyButton().isEnabled()) << "one action at a time on the chip";
  EXPECT_FALSE(page.StartEepromRead(false)) << "the offer cannot read into it either";
  ASSERT_TRUE(WaitUntilFree(0));
  EXPECT_EQ(LastMessage(), StringTableText(ids::kEepromProgrammed));
  // The low byte of the chosen half, 0x5C, is found in EEPROM byte 0x0C once the program is done.
  EXPECT_EQ(EepromByte(0, 0x0C), 0x5C);
  EXPECT_TRUE(actions.VerifyButton().isEnabled());

  actions.VerifyButton().click();
  ASSERT_TRUE(WaitUntilFree(0));
  EXPECT_EQ(LastMessage(), StringTableText(ids::kEepromVerified));

  // Another document, then Read brings the chip's configuration back into it.
  document_->NewDocument();
  page.UpdateFromDocument();
  // The new document's default shows as entry 1, so entry 2 after the read can only come from the
  // chip.
  EXPECT_EQ(width.currentIndex(), 1);
  actions.ReadButton().click();
  ASSERT_TRUE(WaitUntilFree(0));
  EXPECT_EQ(LastMessage(), StringTableText(ids::kEepromReadDone));
  EXPECT_EQ(document_->Data().TalqConfig.Half(0), chosen);
  EXPECT_TRUE(document_->IsModified());
  EXPECT_EQ(width.currentIndex(), 2) << "the page shows what was read";
  EXPECT_TRUE(actions.ResultText().isEmpty()) << "a result is told once, in its box";
}

// The row under the buttons keeps its height whatever it says, so a result never moves a button
// from under the pointer; a failed Verify is told once, in its box, naming what differs.
TEST_F(SensorPagesTest, TheButtonsStayPutAndAResultIsToldOnce) {
  Start();
  CConfigPageSensorTalqDlg page(*context_, *channels_[0]);
  // A fixed size keeps the layout the same on every run, so button positions can be compared.
  page.resize(700, 500);
  page.show();
  CSensorActions& actions = page.Actions();
  actions.ProgramButton().click();
  ASSERT_TRUE(WaitUntilFree(0));
  QApplication::processEvents();
  // The position is taken after pending events have run, so it is the laid-out position and not
  // one from before the window was shown.
  const QPoint before = actions.VerifyButton().mapTo(&page, QPoint(0, 0));
  actions.ShowNote(QStringLiteral("a note long enough to need more than one line ").repeated(8));
  QApplication::processEvents();
  EXPECT_EQ(actions.VerifyButton().mapTo(&page, QPoint(0, 0)), before);

  // Flipping bit 0 of the first half, which is in the Irate field, makes the document differ from
  // the programmed EEPROM, so Verify must fail and name that field.
  document_->Data().TalqConfig.SetHalf(0, static_cast<std::uint16_t>(document_->Data().TalqConfig.Half(0) ^ 0x0001));
  actions.VerifyButton().click();
  ASSERT_TRUE(WaitUntilFree(0));
  QApplication::processEvents();
  EXPECT_EQ(actions.VerifyButton().mapTo(&page, QPoint(0, 0)), before);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back().icon, QMessageBox::Warning);
  EXPECT_TRUE(messages_.back().text.contains(QStringLiteral("CFG1 [IRATE]: EEPROM: 0x"))) << messages_.back().text.toStdString();
  EXPECT_TRUE(actions.ResultText().isEmpty()) << "not in the row as well";
}

TEST_F(SensorPagesTest, AnOfferedReadIsSilentOnlyWhenItWorks) {
  // Channel A has a Taliq chip whose EEPROM holds 0xFF at byte 0, which the page treats as nothing
  // stored.
  Start("[adapter]\n[channel A]\nchip = taliq\neeprom.0 = FF\n");
  CConfigPageSensorTalqDlg page(*context_, *channels_[0]);
  const DocumentData before = document_->Data();
  ASSERT_TRUE(page.StartEepromRead(false));
  ASSERT_TRUE(WaitUntilFree(0));
  ASSERT_EQ(messages_.size(), 1u) << "a blank EEPROM is told";
  EXPECT_EQ(messages_[0].text, StringTableText(ids::kEepromNothingStored));
  // A read that finds nothing leaves the document as it was and does not mark it modified.
  EXPECT_TRUE(document_->Data() == before);
  EXPECT_FALSE(document_->IsModified());
}

TEST_F(SensorPagesTest, AProgramCutShortByAnUnpluggedAdapterIsAFailureAndTheDocumentStays) {
  Start("[adapter]\nunplug_at = 1\n");
  CConfigPageSensorTalqDlg page(*context_, *channels_[0]);
  page.List(TaliqSensorField::Irate).setCurrentIndex(5);
  emit page.List(TaliqSensorField::Irate).activated(5);
  const DocumentData before = document_->Data();
  // Programs until the adapter goes away, during one of them or before the next.
  for (int attempt = 0; attempt < 100 && messages_.empty(); ++attempt) {
    page.Actions().ProgramButton().click();
    ASSERT_TRUE(WaitUntilFree(0));
    if (!messages_.empty() && messages_.back().icon != QMessageBox::Critical) messages_.clear();
  }
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back().icon, QMessageBox::Critical);
  // Either text is accepted, because the unplug can come while the EEPROM is written or while the
  // register is set after it.
  EXPECT_TRUE(messages_.back().text.startsWith(StringTableText(ids::kEepromWriteError)) ||
              messages_.back().text.startsWith(StringTableText(ids::kEepromProgrammedRegisterFailed)))
      << messages_.back().text.toStdString();
  // Even a program that fails partway must not change the document.
  EXPECT_TRUE(document_->Data() == before);
}

TEST_F(SensorPagesTest, MorvaCalibrationRunsToItsDataAndTheDataAreStored) {
  // Long enough for the twice-a-second state reads to see the calibration run.
  Start("[adapter]\n[channel B]\nchip = morva\ncalibration_seconds = 2\n");
  CConfigPageSensorMorvaDlg page(*context_, *channels_[1]);
  page.show();
  // Before any run the button offers Start and Store is disabled, because no calibration data
  // exist yet.
  page.UpdateCalibrationState();
  EXPECT_EQ(page.CalibrationButton().text(), StringTableText(ids::kStartCalibration));
  EXPECT_FALSE(page.StoreButton().isEnabled());

  page.CalibrationButton().click();
  // RunUntil keeps events running until the condition holds or it gives up. Yellow is the running
  // state and green is data ready, following the rules for the calibration LED.
  ASSERT_TRUE(RunUntil([&] { return page.CalibrationLed().State() == kLedYellow; }));
  EXPECT_EQ(page.CalibrationButton().text(), StringTableText(ids::kStopCalibration));
  ASSERT_TRUE(RunUntil([&] { return page.CalibrationLed().State() == kLedGreen; }));
  EXPECT_TRUE(page.StoreButton().isEnabled()) << "data ready";

  page.StoreButton().click();
  ASSERT_TRUE(WaitUntilFree(1));
  // The cast holds because channel B was started as a Morva module. Exactly one store must have
  // reached it.
  EXPECT_EQ(static_cast<sim::MorvaModule&>(ChipModel(1)).CalibrationStores(), 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SensorPagesTest, MorvaCalibrationStoppedByItsButtonStaysStopped) {
  // Thirty seconds is long enough that the run cannot finish by itself before the second click
  // stops it.
  Start("[adapter]\n[channel B]\nchip = morva\ncalibration_seconds = 30\n");
  CConfigPageSensorMorvaDlg page(*context_, *channels_[1]);
  page.show();
  page.UpdateCalibrationState();
  page.CalibrationButton().click();
  ASSERT_TRUE(RunUntil([&] { return page.CalibrationButton().text() == StringTableText(ids::kStopCalibration); }));
  page.CalibrationButton().click();
  ASSERT_TRUE(RunUntil([&] { return page.CalibrationButton().text() == StringTableText(ids::kStartCalibration); }));
  EXPECT_NE(page.CalibrationLed().State(), kLedYellow);
  std::uint32_t cfg1 = 0;
  ASSERT_EQ(model_->ReadRegister32(1, chip::reg::kCfg1, cfg1), d2xx::kOk);
  // After the stop, CFG1 bit 31 is clear on the chip. That bit is what the LED rules need for
  // yellow or green, so the run has really stopped and is not only shown as stopped.
  EXPECT_FALSE(cfg1 & 0x80000000u);
  EXPECT_FALSE(page.StoreButton().isEnabled());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SensorPagesTest, MorvaFieldsEditTheDocumentAndTemperatureShows) {
  Start("[adapter]\n[channel B]\nchip = morva\ntemperature_c = 40\n");
  CConfigPageSensorMorvaDlg page(*context_, *channels_[1]);
  page.show();
  page.Multiplier().SetValue(64, true);
  // The multiplier is kept as its value minus one in bits 24 to 29, so 64 reads as 63.
  EXPECT_EQ(document_->Data().MorvaConfig.Word(0) >> 24 & 0x3F, 63u);
  EXPECT_TRUE(document_->IsModified());
  page.Check(MorvaSensorField::CInv).click();
  EXPECT_TRUE(document_->Data().MorvaConfig.Word(0) & (1u << 17));
  page.UpdateTemperature();  // read off the window's thread, shown once read
  EXPECT_TRUE(RunUntil([&] { return page.CurrentTemperature().text().endsWith(QStringLiteral(" \u00B0C")); }))
      << page.CurrentTemperature().text().toStdString();

  model_->CloseDevices();
  page.UpdateFromDocument();
  page.UpdateTemperature();
  page.UpdateCalibrationState();
  // With the devices closed, the temperature shows a dash, the LED is off and programming is
  // disabled.
  EXPECT_EQ(page.CurrentTemperature().text(), QStringLiteral("-"));
  EXPECT_EQ(page.CalibrationLed().State(), kLedOff);
  EXPECT_FALSE(page.Actions().ProgramButton().isEnabled());
}

}  // namespace

// The configuration dialog with its software and streaming pages: settings edited in the window
// survive the profile, the stream files are emptied only after asking and never while measuring,
// and the read offer of a new connection reads both chips into the document once.
#include <gtest/gtest.h>

#include <QSettings>

#include "SarnixApp/config/automatic_clock.h"
#include "SarnixApp/config/config_dlg.h"
#include "SarnixApp/config/software_page.h"
#include "SarnixApp/config/streaming_page.h"
#include "SarnixApp/config/taliq_sensor_page.h"
#include "SarnixApp/controls/edit_replace.h"
#include "SarnixApp/controls/text_progress_ctrl.h"
#include "tests/config/config_fixture.h"

namespace {

using test_support::RunUntil;

class ConfigPagesTest : public ConfigFixture {
 protected:
  // A value entered into a field: shown, then the entry finished.
  static void Enter(CEditReplace& field, quint32 value) {
    // Puts the value in the field, then emits editingFinished, as when a user finishes typing.
    field.SetValue(value, true);
    emit field.editingFinished();
  }

  // Appends zeroed records only to raise the file's fill level.
  void Record(int channel, int records) {
    std::vector<_STRUCT_ROHWERTE> batch(static_cast<std::size_t>(records));
    ASSERT_TRUE(streams_[channel].Append(batch.data(), records));
  }
};

TEST_F(ConfigPagesTest, SoftwareSettingsEditedInThePageSurviveTheProfile) {
  Start();
  bool reopened = false;
  context_->reopenAdapter = [&] { reopened = true; };
  CAutomaticClock clock(*context_, {channels_[0].get(), channels_[1].get()});
  CConfigPageSWParamDlg page(*context_, clock);
  page.show();
  // Clicking Automatic turns the automatic clock off here; the ASSERT checks that it ended at 0.
  page.Automatic().click();
  ASSERT_EQ(settings_.SPI_ClockDivisor_Auto, 0);
  Enter(page.Divisor(), 7);
  EXPECT_EQ(settings_.SPI_ClockDivisor, 7);
  EXPECT_TRUE(reopened) << "the open adapter takes the new clock";
  ASSERT_TRUE(page.Broadcast().isChecked()) << "the default";
  EXPECT_FALSE(page.Address().isEnabled());
  page.Broadcast().click();
  EXPECT_EQ(settings_.SPI_HWA, 0);
  EXPECT_TRUE(page.Address().isEnabled());
  page.Address().setCurrentIndex(12);
  emit page.Address().activated(12);
  EXPECT_EQ(settings_.SPI_HWA, 12);
  // 1300 is stored as 5, and the page built later shows 1250 for it. The field keeps the stored
  // value, not the typed one.
  Enter(page.Wait(), 1300);
  EXPECT_EQ(settings_.SPI_WaitAfterRD0, 5);
  EXPECT_FALSE(page.WaitWarning().isHidden());
  page.Unit().setText(QStringLiteral("mm"));
  emit page.Unit().textEdited(QStringLiteral("mm"));
  // The comma in "0,005" is read as a decimal point: 0.005 comes back.
  page.Scale().setText(QStringLiteral("0,005"));
  emit page.Scale().textEdited(QStringLiteral("0,005"));
  page.Resolution().setCurrentIndex(3);
  emit page.Resolution().activated(3);
  page.MeasuredValue().click();

  QTemporaryDir profileFolder;
  const QString file = profileFolder.filePath(QStringLiteral("profile.ini"));
  {
    QSettings profile(file, QSettings::IniFormat);
    WriteSettings(profile, settings_);
  }
  QSettings profile(file, QSettings::IniFormat);
  const SettingsBlock read = ReadSettings(profile);
  EXPECT_EQ(read.SPI_ClockDivisor_Auto, 0);
  EXPECT_EQ(read.SPI_ClockDivisor, 7);
  EXPECT_EQ(read.SPI_HWA, 12);
  EXPECT_EQ(read.SPI_WaitAfterRD0, 5);
  EXPECT_EQ(read.DisplayUnit, "mm");
  EXPECT_DOUBLE_EQ(read.DisplayScale, 0.005);
  EXPECT_EQ(read.DisplayResolution, 3);
  EXPECT_EQ(read.ShowValueMVAL, 1);

  settings_ = read;
  // Changed after the read, to show that a new page takes settings_ as it is now, not the profile
  // file.
  settings_.DisplayResolution = 8;
  CConfigPageSWParamDlg again(*context_, clock);
  EXPECT_EQ(again.Divisor().GetValue(), 7u);
  EXPECT_FALSE(again.Automatic().isChecked());
  EXPECT_EQ(again.Address().currentIndex(), 12);
  EXPECT_EQ(again.Wait().GetValue(), 1250u);
  EXPECT_EQ(again.Unit().text(), QStringLiteral("mm"));
  EXPECT_EQ(again.Resolution().currentIndex(), 8);
}

// A suppressed question stored in the profile, together with SensorReadAuto, is cleared by one
// click, after which the button is greyed.
TEST_F(ConfigPagesTest, ShowingAllMessagesAgainForgetsTheSuppressedQuestions) {
  Start();
  {
    QSettings profile{QLatin1String(kSettingsOrganisation), QLatin1String(kSettingsApplication)};
    profile.setValue(QStringLiteral("DoNotAskAgainMessageBox/DNAAMessageBoxReadConfigData"), 1);
  }
  settings_.SensorReadAuto = 1;
  CAutomaticClock clock(*context_, {channels_[0].get(), channels_[1].get()});
  CConfigPageSWParamDlg page(*context_, clock);
  ASSERT_TRUE(page.ShowMessagesAgain().isEnabled());
  page.ShowMessagesAgain().click();
  EXPECT_EQ(settings_.SensorReadAuto, 0);
  EXPECT_FALSE(page.ShowMessagesAgain().isEnabled()) << "nothing left to show again";
  EXPECT_FALSE(page.ShowMessagesAgain().isChecked());
  QSettings profile{QLatin1String(kSettingsOrganisation), QLatin1String(kSettingsApplication)};
  EXPECT_FALSE(profile.contains(QStringLiteral("DoNotAskAgainMessageBox/DNAAMessageBoxReadConfigData")));
}

TEST_F(ConfigPagesTest, TheClockStaysWhileMeasuringOrWhileAChipIsBusy) {
  Start();
  int reopened = 0;
  context_->reopenAdapter = [&] { ++reopened; };
  settings_.SPI_ClockDivisor_Auto = 0;
  CAutomaticClock clock(*context_, {channels_[0].get(), channels_[1].get()});
  CConfigPageSWParamDlg page(*context_, clock);
  // UpdateFromDocument is called after the change; the greyed fields must say why in their tool
  // tips.
  state_.MeasurementActive = 1;
  page.UpdateFromDocument();
  EXPECT_FALSE(page.Divisor().isEnabled());
  EXPECT_FALSE(page.Automatic().isEnabled());
  // A greyed field says why; an enabled one has nothing to explain.
  EXPECT_TRUE(page.Divisor().toolTip().contains("while measuring")) << page.Divisor().toolTip().toStdString();
  EXPECT_TRUE(page.Automatic().toolTip().contains("while measuring"));
  state_.MeasurementActive = 0;
  page.UpdateFromDocument();
  EXPECT_TRUE(page.Divisor().isEnabled());
  EXPECT_TRUE(page.Divisor().toolTip().isEmpty());

  std::atomic<bool> release{false};
  // The action spins until release is set, keeping channel 1 busy meanwhile.
  ASSERT_TRUE(channels_[1]->Run(nullptr, [&](const auto&) { while (!release) std::this_thread::yield(); }, {}));
  EXPECT_FALSE(page.Divisor().isEnabled()) << "a chip action holds off reopening the adapter";
  EXPECT_TRUE(page.Divisor().toolTip().contains("chip action")) << page.Divisor().toolTip().toStdString();
  release = true;
  ASSERT_TRUE(WaitUntilFree(1));
  EXPECT_TRUE(page.Divisor().isEnabled());
  // None of these changes reopens the adapter.
  EXPECT_EQ(reopened, 0);
  page.Automatic().click();
  EXPECT_FALSE(page.Divisor().isEnabled());
  // With the automatic clock on, the divisor is greyed and its tool tip names the search.
  EXPECT_TRUE(page.Divisor().toolTip().contains("automatic clock search")) << page.Divisor().toolTip().toStdString();
}

TEST_F(ConfigPagesTest, StreamFilesThatHoldRecordsAreEmptiedOnlyAfterAsking) {
  Start();
  std::string error;
  // The streams must be open before records are appended and the fill level is read.
  ASSERT_TRUE(document_->OpenStreams(error)) << error;
  Record(0, 40);
  CConfigPageStreamingDlg page(*context_);
  page.show();
  page.UpdateFillLevel();
  EXPECT_EQ(page.FillLevel().GetPos(), 40);
  EXPECT_EQ(page.SizeText().text(), StreamSizeText(1000));

  // Declined: the size field falls back to 1000, and the 40 records stay; the question names the
  // 40.
  confirmAnswer_ = false;
  Enter(page.Size(), 5000);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("40"))) << questions_[0].toStdString();
  EXPECT_EQ(settings_.MaxSampleCount, 1000) << "declined";
  EXPECT_EQ(page.Size().GetValue(), 1000u);
  EXPECT_EQ(streams_[0].GetRecordCount(), 40);

  confirmAnswer_ = true;
  Enter(page.Size(), 5000);
  EXPECT_EQ(settings_.MaxSampleCount, 5000);
  // Accepting empties the file.
  EXPECT_EQ(streams_[0].GetRecordCount(), 0);

  page.ResetButton().click();
  // The files are already empty, so Reset asks nothing, and the count stays at 2.
  EXPECT_EQ(questions_.size(), 2u) << "empty files are reset without a question";

  state_.MeasurementActive = 1;
  page.UpdateFromDocument();
  EXPECT_FALSE(page.Size().isEnabled());
  EXPECT_FALSE(page.ResetButton().isEnabled());
  EXPECT_FALSE(page.Browse().isEnabled());
  EXPECT_FALSE(page.MeasuringNote().isHidden());
}

TEST_F(ConfigPagesTest, ANewFolderReopensTheStreamsThere) {
  Start();
  QTemporaryDir other;
  // The injected folder chooser returns `other`; the streams are reopened there, creating
  // Talqstream1.dat.
  CConfigPageStreamingDlg page(*context_, [&](const QString&) { return other.path(); });
  page.Browse().click();
  EXPECT_EQ(QDir(QString::fromStdString(settings_.StreamDirectory)), QDir(other.path()));
  EXPECT_TRUE(QDir(other.path()).exists(QStringLiteral("Talqstream1.dat")));
}

TEST_F(ConfigPagesTest, TheDialogOffersOneReadPerConnectionAndReadsBothChips) {
  Start();
  int questions = 0;
  // Answers yes at once, so the read starts inside OnDocUpdate.
  context_->askReadOffer = [&](const std::function<void(bool)>& answered) {
    ++questions;
    answered(true);
  };
  // Both EEPROMs hold a configuration the document does not.
  ASSERT_EQ(model_->ProgramEepromImage(0, chip::ChipConfigImage::FromWords(0x3F77104B, 1, 2, 3, 4)), d2xx::kOk);
  ASSERT_EQ(model_->ProgramEepromImage(1, chip::ChipConfigImage::FromWords(0x0700A000, 5, 6, 7, 0x00050000)), d2xx::kOk);
  CConfigDlg dialog(*context_);
  dialog.OnDocUpdate(nullptr, kHintDeviceStatus, nullptr);
  // The second device-status hint on the same connection is not asked again.
  dialog.OnDocUpdate(nullptr, kHintDeviceStatus, nullptr);
  EXPECT_EQ(questions, 1);
  ASSERT_TRUE(RunUntil([&] { return !dialog.Channel(0).IsBusy() && !dialog.Channel(1).IsBusy(); }));
  EXPECT_EQ(document_->Data().TalqConfig.Word(0), 0x3F77104Bu);
  EXPECT_EQ(document_->Data().MorvaConfig.Word(4), 0x00050000u);
  EXPECT_TRUE(messages_.empty()) << "an offered read that works is silent";
  // The read configuration shows up in the Taliq page's Irate list.
  EXPECT_EQ(dialog.TaliqPage().List(TaliqSensorField::Irate).currentIndex(), 11);
}

TEST_F(ConfigPagesTest, ADialogClosedDuringAReadWaitsForItAndLeavesTheDocumentAlone) {
  Start();
  ASSERT_EQ(model_->ProgramEepromImage(0, chip::ChipConfigImage::FromWords(0x3F77104B, 1, 2, 3, 4)), d2xx::kOk);
  const DocumentData before = document_->Data();
  {
    CConfigDlg dialog(*context_);
    // The dialog is destroyed when the block ends, while its worker is still reading.
    ASSERT_TRUE(dialog.TaliqPage().StartEepromRead(true));
  }  // gone while its worker reads
  // The predicate is never true, so this only keeps the event loop turning, letting a late result
  // arrive.
  RunUntil([] { return false; }, 300);  // a result posted late would arrive here
  EXPECT_TRUE(document_->Data() == before);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ConfigPagesTest, TheAutomaticClockSearchRunsWhetherTheDialogWasShownOrNot) {
  Start();
  int reopened = 0;
  context_->reopenAdapter = [&] { ++reopened; };
  settings_.SPI_ClockDivisor_Auto = 1;
  settings_.SPI_ClockDivisor = 2;
  // The adapter is closed and chip 0 unidentified, so the dialog is built before the adapter
  // opens.
  ASSERT_EQ(model_->CloseDevices(), d2xx::kOk);  // as at the start: the dialog comes before the adapter
  state_.ChipType[0] = 0;
  CConfigDlg dialog(*context_);
  ASSERT_EQ(model_->OpenDevice("SX240001A"), d2xx::kOk);  // a chip that does not answer at the fastest clock
  dialog.OnDocUpdate(nullptr, kHintDeviceStatus, nullptr);
  ASSERT_FALSE(dialog.isVisible());
  EXPECT_TRUE(dialog.Clock().Searching());
  // Chip 0 gave no type at divisor 2, so one search step moves to 3 and reopens the adapter.
  dialog.Clock().SearchStep();
  EXPECT_EQ(settings_.SPI_ClockDivisor, 3);
  EXPECT_EQ(reopened, 1) << "the adapter takes the slower clock";

  state_.ChipType[0] = chip::kChipKvTaliq;
  // Once chip 0 reports its type, the next step ends the search and keeps divisor 3.
  dialog.OnDocUpdate(nullptr, kHintDeviceStatus, nullptr);
  dialog.Clock().SearchStep();
  EXPECT_FALSE(dialog.Clock().Searching()) << "the chip answered";
  EXPECT_EQ(settings_.SPI_ClockDivisor, 3);
}

TEST_F(ConfigPagesTest, AHiddenDialogShowsTheStateOfTheMomentItOpens) {
  Start();
  settings_.SPI_ClockDivisor_Auto = 0;
  CConfigDlg dialog(*context_);
  dialog.ShowPage(ConfigPage::Software);
  state_.MeasurementActive = 1;
  // The hint comes while the dialog is hidden; showing it must still reflect the state at the
  // moment it opens.
  dialog.OnDocUpdate(nullptr, kHintDeviceStatus, nullptr);
  dialog.show();
  EXPECT_FALSE(dialog.SoftwarePage().Divisor().isEnabled()) << "measuring, seen when it opens";

  dialog.hide();
  state_.MeasurementActive = 0;
  dialog.OnDocUpdate(nullptr, kHintDeviceStatus, nullptr);
  dialog.show();
  EXPECT_TRUE(dialog.SoftwarePage().Divisor().isEnabled()) << "measuring stopped while it was hidden";
}

TEST_F(ConfigPagesTest, TheDialogShowsTheRequestedPageWithItsPicture) {
  Start();
  CConfigDlg dialog(*context_);
  // Before ShowPage, the Morva sensor page is current, out of four tabs.
  EXPECT_EQ(dialog.CurrentPage(), ConfigPage::MorvaSensor) << "the page shown first";
  EXPECT_EQ(dialog.Tabs().count(), 4);
  dialog.ShowPage(ConfigPage::Streaming);
  EXPECT_EQ(dialog.Tabs().currentWidget(), &dialog.StreamingPage());
  dialog.show();
  // The button is found by the object name "close"; clicking it hides the dialog.
  dialog.findChild<QPushButton*>(QStringLiteral("close"))->click();
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace

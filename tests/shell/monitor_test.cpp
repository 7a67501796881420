// The whole monitor against the emulated adapters: start-up and exit with the profile, the device
// scan and identification shown in the status bar, measuring from the dialog bar, the maker mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "SarnixApp/acquisition/document_file.h"
#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/controls/static_grafik_invalidate.h"
#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/displays/vel_measurement1_dlg.h"
#include "SarnixApp/displays/vel_measurement2_dlg.h"
#include "SarnixApp/scope/online_messung_dlg.h"
#include "SarnixApp/export/export_dlg.h"
#include "SarnixApp/shell/about_dlg.h"
#include "SarnixApp/shell/command_ids.h"
#include "SarnixApp/shell/debug_window.h"
#include "SarnixApp/shell/main_frame.h"
#include "SarnixApp/shell/output_win.h"
#include "SarnixApp/shell/talq_app.h"
#include "SarnixApp/shell/talq_dialog_bar.h"
#include "platform/d2xx/backend_select.h"
#include "simulator/simulated_backend.h"
#include "tests/displays/display_reading.h"
#include "tests/support/test_support.h"

namespace {

using test_support::RunUntil;

const QString kNoDevice = "No device found";
const QString kSarnixdTaliq = "USB: KELVOR - SARNIXD  IC: KV-Taliq";
const std::string kTwoAdapters = "[adapter]\nserial = SX240001\n[adapter]\nserial = SX240002\n";

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(profileDir_.isValid());
    ASSERT_TRUE(streamDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profileDir_.path());
  }

  void TearDown() override {
    app_.reset();
    SetDebugLevel(kDebugEvents);  // the level is the process's
    d2xx::InstallBackend(nullptr);
  }

  // A value in the profile before the program starts, e.g. "Options/DeviceSerialNo".
  void Preset(const QString& key, const QVariant& value) { CTalqApp::OpenProfile()->setValue(key, value); }

  // The scenario's adapters (empty: the default SARNIXD) and the program started on them, with
  // its stream files in a directory of the test's own.
  void Start(const std::string& scenarioText = {}) {
    sim::Scenario scenario = sim::Scenario::Default();
    std::string error;
    ASSERT_TRUE(scenarioText.empty() || sim::ParseScenario(scenarioText, scenario, error)) << error;
    backend_ = std::make_shared<sim::SimulatedBackend>(scenario);
    d2xx::InstallBackend(backend_);
    if (!CTalqApp::OpenProfile()->contains("Options/StreamDirectory")) {
      Preset("Options/StreamDirectory", streamDir_.path());
    }
    app_ = std::make_unique<CTalqApp>();
    ASSERT_TRUE(app_->InitInstance({}));
  }

  CMainFrame& Frame() { return *app_->MainFrame(); }
  CTalqDialogBar& Bar() { return Frame().DialogBar(); }
  bool Open(int channel) { return app_->Model().IsDeviceOpen(channel); }
  bool WaitForDeviceText(const QString& text) {
    return RunUntil([&] { return Frame().DeviceText() == text; });
  }
  QStringList SelectionRows() {
    auto* list = Frame().DeviceSelectDialog().findChild<QTreeWidget*>("adapterList");
    QStringList rows;
    for (int row = 0; row < list->topLevelItemCount(); ++row) rows << list->topLevelItem(row)->text(0);
    return rows;
  }

  QTemporaryDir profileDir_;
  QTemporaryDir streamDir_;
  std::shared_ptr<sim::SimulatedBackend> backend_;
  std::unique_ptr<CTalqApp> app_;
};

TEST_F(MonitorTest, AnEmptyProfileStartsWithTheDefaultsAndGetsThemAllAtExit) {
  Start();
  SettingsBlock expected = DefaultSettings();
  expected.StreamDirectory = streamDir_.path().toStdString();
  EXPECT_EQ(app_->Settings(), expected);
  EXPECT_EQ(Frame().windowTitle(), "Untitled - Sarnix");
  // The default size, as far as the screen's available area allows.
  const QRect area = Frame().screen()->availableGeometry();
  EXPECT_EQ(Frame().width(), std::min(FrameDockLayout::kDefaultWidth, area.width()));
  EXPECT_EQ(Frame().height(), std::min(FrameDockLayout::kDefaultHeight, area.height() - 40));
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));

  app_->ExitInstance();
  auto profile = CTalqApp::OpenProfile();
  profile->beginGroup("Options");
  for (const char* key :
       {"SPI_ClockDivisor_Auto", "SensorReadAuto", "ShowValueMVAL", "ShowDebugOut", "OnlineMessungDlgShowCmd_Talq",
        "OnlineMessungDlgShowCmd_Morva", "ConfigDlgShowCmd", "DocumentDirectory", "ExportType", "ExportDirectory",
        "ExportFormat", "ExportOverwrite", "DisplayResolution", "DeviceSerialNo"}) {
    EXPECT_TRUE(profile->contains(key)) << key;
  }
  EXPECT_EQ(profile->value("SPI_ClockDivisor").toInt(), 2);
  EXPECT_EQ(profile->value("SPI_HWA").toInt(), 255);
  EXPECT_EQ(profile->value("SPI_WaitAfterRD0").toInt(), 22);
  EXPECT_EQ(profile->value("TimerMeasurement").toInt(), 100);
  EXPECT_EQ(profile->value("MaxSampleCount").toInt(), 100000);
  EXPECT_EQ(profile->value("DisplayScale").toString(), "1.000000");
  EXPECT_EQ(profile->value("DisplayUnit").toString(), "inc");
  EXPECT_EQ(profile->value("StreamDirectory").toString(), streamDir_.path());
  EXPECT_EQ(profile->value("DeviceSerialNo").toString(), "SX240001A") << "the adapter the first scan opened";
}

TEST_F(MonitorTest, TheOnlyAdapterOpensAtTheFirstScanAndItsChipIsNamed) {
  Start();
  EXPECT_EQ(Frame().DeviceText(), kNoDevice);
  EXPECT_FALSE(Bar().StartStopButton().isEnabled());
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  EXPECT_TRUE(Open(0));
  EXPECT_TRUE(Open(1));
  EXPECT_FALSE(Frame().DeviceSelectDialog().isVisible());
  ASSERT_TRUE(RunUntil([&] { return app_->State().ChipType[1] == 1; })) << "the Morva module is identified too";
  EXPECT_TRUE(Bar().StartStopButton().isEnabled());
  EXPECT_TRUE(Bar().CommandButton(1, 0).isEnabled());
  // While the chip answers its status polls the indicator turns once a second: 1, 2, 3, 2, 1, …
  std::string shown = std::to_string(Frame().Indicator());
  ASSERT_TRUE(RunUntil([&] {
    const char icon = static_cast<char>('0' + Frame().Indicator());
    if (icon != shown.back()) shown += icon;
    return shown.size() == 6;
  }));
  if (shown.front() == '0') shown.erase(0, 1);  // still before the first poll
  EXPECT_NE(std::string("1232123212321").find(shown), std::string::npos) << shown;

  Frame().UpdateCommandUI();
  EXPECT_TRUE(Frame().Command(cmd::kTaliqResetCount)->isEnabled());
  EXPECT_TRUE(Frame().Command(cmd::kDebugLevelFirst)->isEnabled());
}

TEST_F(MonitorTest, ATalqmChipIsNamedInTheStatusBar) {
  Start("[adapter]\n[channel A]\nchip = talqm\n");
  EXPECT_TRUE(WaitForDeviceText("USB: KELVOR - SARNIXD  IC: KV-TalqM"));
}

TEST_F(MonitorTest, AnAdapterWithoutItsSecondChannelWorksOnChannelA) {
  Start();
  // Another program holds channel B from before the first scan.
  std::unique_ptr<d2xx::Port> held;
  ASSERT_EQ(backend_->Open(1, held), d2xx::kOk);
  ASSERT_TRUE(WaitForDeviceText("USB: KELVOR - USB to SPI  IC: KV-Taliq"));
  EXPECT_TRUE(Open(0));
  EXPECT_FALSE(Open(1));
  EXPECT_FALSE(Bar().CommandButton(1, 0).isEnabled());
  EXPECT_TRUE(Bar().StartStopButton().isEnabled());
}

TEST_F(MonitorTest, TheRememberedAdapterOpensAmongTwo) {
  Preset("Options/DeviceSerialNo", "SX240002A");
  Start(kTwoAdapters);
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  EXPECT_STREQ(app_->CurrentAdapter().SerialNumber, "SX240002A");
  EXPECT_FALSE(Frame().DeviceSelectDialog().isVisible());
}

// The user's choice holds until the user chooses another adapter: through a removal, a replug and
// the exit.
TEST_F(MonitorTest, TheRememberedAdapterStaysRememberedThroughARemoval) {
  Preset("Options/DeviceSerialNo", "SX240002A");
  Start(kTwoAdapters);
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  backend_->Adapter(1).Unplug();
  ASSERT_TRUE(WaitForDeviceText(kNoDevice));
  backend_->Adapter(1).Replug();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  EXPECT_STREQ(app_->CurrentAdapter().SerialNumber, "SX240002A");
  EXPECT_FALSE(Frame().DeviceSelectDialog().isVisible());

  backend_->Adapter(1).Unplug();
  ASSERT_TRUE(WaitForDeviceText(kNoDevice));
  app_->ExitInstance();
  EXPECT_EQ(CTalqApp::OpenProfile()->value("Options/DeviceSerialNo").toString(), "SX240002A");
}

TEST_F(MonitorTest, WithoutARememberedAdapterTheUserIsAskedWhichOne) {
  Preset("Options/DeviceSerialNo", "SX777777A");
  Start(kTwoAdapters);
  ASSERT_TRUE(RunUntil([&] { return Frame().DeviceSelectDialog().isVisible(); }));
  EXPECT_EQ(SelectionRows(), (QStringList{"SX240001", "SX240002"}));
  EXPECT_FALSE(Open(0));
  EXPECT_EQ(Frame().DeviceText(), kNoDevice);
}

TEST_F(MonitorTest, UnpluggingTheAdapterClosesBothChannelsAndSaysSo) {
  Start();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  backend_->Adapter(0).Unplug();
  ASSERT_TRUE(WaitForDeviceText(kNoDevice));
  EXPECT_FALSE(Open(0));
  EXPECT_FALSE(Open(1));
  EXPECT_EQ(Frame().Indicator(), 0);
  EXPECT_FALSE(Bar().StartStopButton().isEnabled());
  EXPECT_TRUE(app_->OutputWin()->Text().Text(DebugPane::Program).contains("OnDeviceRemoved : SX240001"));

  backend_->Adapter(0).Replug();
  EXPECT_TRUE(WaitForDeviceText(kSarnixdTaliq)) << "plugged in again, it is found again";
}

TEST_F(MonitorTest, MeasuringShowsLiveValuesInTheFourDisplaysAndUnpluggingBlanksThem) {
  Start();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  ASSERT_TRUE(RunUntil([&] { return app_->State().ChipType[1] != 0; }));
  // Wide bars, so the display is read back at about twice its design size.
  Frame().resize(1200, 800);
  Frame().resizeDocks({&Frame().MeasurementBar(0, 1), &Frame().MeasurementBar(0, 2)}, {600, 400}, Qt::Horizontal);
  const auto reading = [&](int channel) {
    auto* display = Frame().Measurement1(channel).findChild<CStaticGrafikInvalidate*>("display");
    return display_reading::Reading(display_reading::Grabbed(*display));
  };
  const auto gainText = [&](int channel) {
    return Frame().Measurement2(channel).Value(CVelMeasurement2Dlg::kGainCosine)->text();
  };
  const auto ledColour = [&](int channel, const char* name) {
    return display_reading::LedColour(*Frame().Measurement1(channel).findChild<CStatusLED*>(name));
  };
  const QString blank = "  __________";
  EXPECT_EQ(reading(0), blank) << "nothing before measuring";
  EXPECT_EQ(ledColour(0, "EVLOW"), "grey");

  Bar().StartStopButton().click();
  const auto showsCount = [](const QString& text) { return text.contains(QRegularExpression("^ *[+-]_*[0-9]+$")); };
  ASSERT_TRUE(RunUntil([&] {
    return showsCount(reading(0)) && showsCount(reading(1)) && !gainText(0).isEmpty() && !gainText(1).isEmpty();
  })) << reading(0).toStdString() << " / " << reading(1).toStdString();
  ASSERT_TRUE(RunUntil([&] { return ledColour(0, "EVLOW") == "green" && ledColour(1, "EVLOW") == "green"; }))
      << "the emulated chips report a good signal vector";

  // A Morva module that stops answering is no longer shown, and shown again once it answers.
  backend_->Adapter(0).Channel(1).SetChipSilent(true);
  ASSERT_TRUE(RunUntil([&] { return reading(1) == blank && ledColour(1, "EVLOW") == "grey"; }));
  EXPECT_TRUE(showsCount(reading(0))) << "channel A goes on";
  EXPECT_TRUE(app_->State().MeasurementActive);
  backend_->Adapter(0).Channel(1).SetChipSilent(false);
  ASSERT_TRUE(RunUntil([&] { return showsCount(reading(1)) && ledColour(1, "EVLOW") == "green"; }));

  backend_->Adapter(0).Unplug();
  ASSERT_TRUE(WaitForDeviceText(kNoDevice));
  ASSERT_TRUE(RunUntil([&] { return reading(0) == blank && reading(1) == blank; }));
  for (int channel : {0, 1}) {
    EXPECT_EQ(ledColour(channel, "EVLOW"), "grey") << channel;
    EXPECT_TRUE(gainText(channel).isEmpty()) << channel;
  }
  // The first to notice says why (a failed read, or the closed adapter); a read that failed
  // meanwhile is no news once measuring has stopped.
  EXPECT_TRUE(Frame().statusBar()->currentMessage().endsWith("Measuring stopped."))
      << Frame().statusBar()->currentMessage().toStdString();
}

TEST_F(MonitorTest, StartRecordsIntoTheStreamFileAndStopKeepsTheRecords) {
  Start();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  QPushButton& startStop = Bar().StartStopButton();
  EXPECT_EQ(startStop.text(), "Start");
  startStop.click();
  EXPECT_EQ(startStop.text(), "Stop");
  EXPECT_TRUE(app_->State().MeasurementActive);
  EXPECT_TRUE(RunUntil([&] { return app_->Document()->IsSampling(); }));
  CStreamRingFile& stream = app_->Streams()[0];
  ASSERT_TRUE(RunUntil([&] { return stream.GetRecordCount() >= 30; }));

  startStop.click();
  EXPECT_EQ(startStop.text(), "Start");
  ASSERT_TRUE(RunUntil([&] { return !app_->Document()->IsSampling(); }));
  // The file keeps every record, a batch that was under way included.
  const QString path = QDir(streamDir_.path()).filePath("Talqstream1.dat");
  const auto fileSize = [&] { return static_cast<int>(QFileInfo(path).size()); };
  EXPECT_TRUE(RunUntil([&] { return fileSize() == stream.GetRecordCount() * CStreamRingFile::kRecordSize; }));
  EXPECT_GE(stream.GetRecordCount(), 30);
}

TEST_F(MonitorTest, TheExportCommandsOpenTheChannelsExportAndMeasuringPausesMeanwhile) {
  Start();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  Bar().StartStopButton().click();
  ASSERT_TRUE(app_->State().MeasurementActive);
  const auto openExport = [&]() -> CExportDlg* {
    for (CExportDlg* dialog : Frame().findChildren<CExportDlg*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  };
  for (const auto& [command, channel] : {std::pair{cmd::kExportTaliq, 0}, std::pair{cmd::kExportMorva, 1}}) {
    SCOPED_TRACE(channel);
    Frame().Command(command)->trigger();
    CExportDlg* dialog = openExport();
    ASSERT_NE(dialog, nullptr) << "open without waiting for it to close";
    EXPECT_EQ(dialog->Channel(), channel);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_FALSE(app_->State().MeasurementActive);
    dialog->CloseButton().click();
    EXPECT_EQ(openExport(), nullptr);
    EXPECT_TRUE(app_->State().MeasurementActive) << "measuring goes on as before";
  }

  // The adapter pulled and plugged in again while the dialog is open: afterwards the chip is
  // sampled again, not only said to be.
  Frame().Command(cmd::kExportTaliq)->trigger();
  backend_->Adapter(0).Unplug();
  ASSERT_TRUE(WaitForDeviceText(kNoDevice));
  backend_->Adapter(0).Replug();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  openExport()->CloseButton().click();
  EXPECT_EQ(Bar().StartStopButton().text(), "Stop");
  ASSERT_TRUE(RunUntil([&] { return app_->Document()->IsSampling(); }));
  const int recorded = app_->Streams()[0].GetRecordCount();
  EXPECT_TRUE(RunUntil([&] { return app_->Streams()[0].GetRecordCount() > recorded; }));
}

TEST_F(MonitorTest, WithOnlyAMorvaModuleChannelBIsMeasured) {
  Start("[adapter]\n[channel A]\nchip = none\n");
  ASSERT_TRUE(RunUntil([&] { return app_->State().ChipType[1] != 0; }));
  EXPECT_EQ(app_->State().ChipType[0], 0);
  QPushButton& startStop = Bar().StartStopButton();
  ASSERT_TRUE(RunUntil([&] { return startStop.isEnabled(); }));
  startStop.click();
  ASSERT_TRUE(RunUntil([&] { return app_->Streams()[1].GetRecordCount() >= 3; }));
  EXPECT_EQ(app_->Streams()[0].GetRecordCount(), 0) << "channel A has no chip to sample";
  EXPECT_EQ(startStop.text(), "Stop");
}

TEST_F(MonitorTest, AChipThatStopsAnsweringEndsItsChannelsRecordingAndTheLastOneEndsMeasuring) {
  Start();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  ASSERT_TRUE(RunUntil([&] { return app_->State().ChipType[1] != 0; }));
  Bar().StartStopButton().click();
  ASSERT_TRUE(RunUntil([&] { return app_->Streams()[0].GetRecordCount() >= 30; }));

  const int recorded = app_->Streams()[0].GetRecordCount();
  backend_->Adapter(0).Channel(0).SetChipSilent(true);
  ASSERT_TRUE(RunUntil([&] { return Frame().DeviceText() == "USB: KELVOR - SARNIXD  IC: Unknown"; }));
  // Told in the status line and the debug window, where later messages cannot hide it.
  const QString told = app_->OutputWin()->Text().Text(DebugPane::Program);
  EXPECT_TRUE(told.contains(QRegularExpression("channel A[^\n]*\\. Channel B goes on measuring\\.")))
      << told.toStdString();
  EXPECT_TRUE(app_->State().MeasurementActive);
  EXPECT_TRUE(Bar().StartStopButton().isEnabled());
  const int morvaRecorded = app_->Streams()[1].GetRecordCount();
  EXPECT_TRUE(RunUntil([&] { return app_->Streams()[1].GetRecordCount() > morvaRecorded; }));
  // Its answers of all ones are no samples.
  EXPECT_GE(app_->Streams()[0].GetRecordCount(), recorded) << "what was recorded stays";
  EXPECT_LE(app_->Streams()[0].GetRecordCount(), recorded + CTalqDoc::kBatchSize[0]);
  // The samples its reads did not bring are counted where the user sees them.
  EXPECT_TRUE(RunUntil([&] { return Frame().LostSamplesText().startsWith("Lost samples: A "); }));
  EXPECT_FALSE(Frame().LostSamplesText().startsWith("Lost samples: A 0,")) << Frame().LostSamplesText().toStdString();

  backend_->Adapter(0).Channel(1).SetChipSilent(true);
  ASSERT_TRUE(RunUntil([&] { return !app_->State().MeasurementActive; }));
  EXPECT_EQ(Bar().StartStopButton().text(), "Start");
  EXPECT_FALSE(Bar().StartStopButton().isEnabled());
  EXPECT_TRUE(Bar().StartStopButton().toolTip().contains("identified chip")) << "a greyed Start says why";
  const QString said = Frame().statusBar()->currentMessage();
  EXPECT_TRUE(said.endsWith("Measuring stopped.")) << said.toStdString();
  EXPECT_TRUE(said.contains("channel B")) << said.toStdString();
  EXPECT_TRUE(app_->OutputWin()->Text().Text(DebugPane::Program).contains(said));
}

TEST_F(MonitorTest, StreamFilesThatCannotBeOpenedAreReportedAndMeasuringStaysOff) {
  Start();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  CStreamRingFile otherProgram;
  const QString held = QDir(streamDir_.path()).filePath("Talqstream1.dat");
  ASSERT_TRUE(otherProgram.Open(held.toStdString(), 1000));

  Bar().StartStopButton().click();
  ASSERT_TRUE(RunUntil([&] { return !app_->State().MeasurementActive; }));
  EXPECT_EQ(Bar().StartStopButton().text(), "Start");
  const QString said =
      "The stream file " + held + " cannot be opened: another program records into it. Measuring stopped.";
  EXPECT_EQ(Frame().statusBar()->currentMessage(), said);
  EXPECT_TRUE(app_->OutputWin()->Text().Text(DebugPane::Program).contains(said));
}

TEST_F(MonitorTest, TheIntervalFieldSetsTheSamplingIntervalWhenItsEntryIsFinished) {
  Start();
  CEditReplace& interval = Bar().IntervalField();
  interval.setFocus();
  QTest::keyClick(&interval, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&interval, "500");
  EXPECT_EQ(interval.text(), "500");
  EXPECT_EQ(app_->Settings().TimerMeasurement, 100) << "nothing is taken while the digits are typed";
  QTest::keyClick(&interval, Qt::Key_Return);
  EXPECT_EQ(app_->Settings().TimerMeasurement, 500);

  QTest::keyClick(&interval, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&interval, "5");
  QTest::keyClick(&interval, Qt::Key_Return);
  EXPECT_EQ(interval.text(), "100") << "never below 100 ms";
  EXPECT_EQ(app_->Settings().TimerMeasurement, 100);
}

// Answers the next modal question with `button` once it shows.
void AnswerNextQuestion(QMessageBox::StandardButton button) {
  auto* answer = new QTimer;
  QObject::connect(answer, &QTimer::timeout, [answer, button] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      answer->deleteLater();
      box->button(button)->click();
    }
  });
  answer->start(10);
}

// While measuring a new interval starts a new recording, so the user is asked first when the files
// hold samples, and No keeps both the interval and the recording.
TEST_F(MonitorTest, ANewIntervalAsksBeforeItEmptiesTheRecording) {
  Start();
  CEditReplace& interval = Bar().IntervalField();
  const auto enter = [&](const char* text) {
    interval.setFocus();
    QTest::keyClick(&interval, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&interval, text);
    QTest::keyClick(&interval, Qt::Key_Return);
  };
  enter("250");
  ASSERT_EQ(app_->Settings().TimerMeasurement, 250);

  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  Bar().StartStopButton().click();
  CStreamRingFile& stream = app_->Streams()[0];
  ASSERT_TRUE(RunUntil([&] { return stream.GetRecordCount() >= 30; }));
  AnswerNextQuestion(QMessageBox::No);
  enter("500");
  EXPECT_EQ(app_->Settings().TimerMeasurement, 250);
  EXPECT_EQ(interval.GetValue(), 250u);
  const int kept = stream.GetRecordCount();
  ASSERT_TRUE(RunUntil([&] { return stream.GetRecordCount() > kept; })) << "the recording goes on";

  AnswerNextQuestion(QMessageBox::Yes);
  enter("500");
  EXPECT_EQ(app_->Settings().TimerMeasurement, 500);
  EXPECT_TRUE(RunUntil([&] { return stream.GetRecordCount() < kept; })) << "a new recording";
}

TEST_F(MonitorTest, TheMakerModeKeyTogglesTheDebugMenuTitleAndDebugWindow) {
  Start();
  Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
  EXPECT_FALSE(Frame().DebugMenuShown());

  QTest::keyClick(&Frame(), Qt::Key_K, Qt::ControlModifier);
  QTest::keyClick(&Frame(), Qt::Key_K, Qt::AltModifier);
  EXPECT_FALSE(app_->MakerMode()) << "the letter needs both Ctrl and Alt";

  QTest::keyClick(&Frame(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(app_->MakerMode());
  EXPECT_TRUE(Frame().DebugMenuShown());
  EXPECT_EQ(Frame().windowTitle(), "Untitled - Sarnix - *** KELVOR-Mode active ***");
  EXPECT_TRUE(app_->OutputWin()->Window()->isVisible());

  QTest::keyClick(&Frame(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(app_->MakerMode());
  EXPECT_FALSE(Frame().DebugMenuShown());
  EXPECT_EQ(Frame().windowTitle(), "Untitled - Sarnix");
  EXPECT_FALSE(app_->OutputWin()->Window()->isVisible());
}

TEST_F(MonitorTest, TheTitleMarksAModifiedDocument) {
  Start();
  app_->Document()->SetModifiedFlag();
  EXPECT_EQ(Frame().windowTitle(), "*Untitled - Sarnix");
  app_->Document()->SetModifiedFlag(false);
  EXPECT_EQ(Frame().windowTitle(), "Untitled - Sarnix");
}

TEST_F(MonitorTest, TheLayoutComesBackAndResetPutsTheBarsHome) {
  Start();
  Frame().MeasurementBar(1, 2).hide();
  Frame().Command(cmd::kViewDialogBar)->trigger();
  app_.reset();

  Start();
  EXPECT_FALSE(Frame().MeasurementBar(1, 2).isVisibleTo(&Frame())) << "hidden at exit, hidden at the next start";
  EXPECT_FALSE(Frame().Command(cmd::kViewDialogBar)->isChecked());
  Frame().Command(cmd::kViewResetLayout)->trigger();
  EXPECT_TRUE(Frame().Command(cmd::kViewDialogBar)->isChecked());
  for (int channel : {0, 1}) {
    for (int number : {1, 2}) {
      QDockWidget& bar = Frame().MeasurementBar(channel, number);
      EXPECT_TRUE(bar.isVisibleTo(&Frame()));
      EXPECT_EQ(Frame().dockWidgetArea(&bar), Qt::LeftDockWidgetArea);
    }
  }
  EXPECT_LT(Frame().MeasurementBar(0, 1).x(), Frame().MeasurementBar(0, 2).x()) << "Measurement 2 beside 1";
  const QByteArray afterReset = Frame().saveState();
  Frame().Command(cmd::kViewResetLayout)->trigger();
  EXPECT_EQ(Frame().saveState(), afterReset) << "resetting again changes nothing";
  EXPECT_LT(Frame().MeasurementBar(0, 1).y(), Frame().MeasurementBar(1, 1).y()) << "the Morva bars below";

  // In a large window the bars share all of its room, both bars of a chip equally tall, and none
  // is smaller than what it shows.
  Frame().resize(1600, 1000);
  Frame().Command(cmd::kViewResetLayout)->trigger();
  QApplication::processEvents();
  EXPECT_GT(Frame().MeasurementBar(0, 1).width() + Frame().MeasurementBar(0, 2).width(), 1500);
  EXPECT_GT(Frame().MeasurementBar(1, 1).y() + Frame().MeasurementBar(1, 1).height(), 850) << "down to the status bar";
  EXPECT_EQ(Frame().MeasurementBar(1, 1).height(), Frame().MeasurementBar(1, 2).height());
  EXPECT_EQ(Frame().MeasurementBar(0, 1).height(), Frame().MeasurementBar(0, 2).height());
  for (int channel : {0, 1}) {
    for (int number : {1, 2}) {
      const QWidget& shown = *Frame().MeasurementBar(channel, number).widget();
      EXPECT_GE(shown.height(), shown.sizeHint().height()) << channel << "/" << number << " cut off";
    }
  }
}

TEST_F(MonitorTest, TheOscilloscopeShowsTheRecordingLiveAndComesBackOpenAtTheNextStart) {
  Start();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  DatenspurSettings& track = app_->Document()->Data().OsziSettings[0].Tracks[OsziChannelSettings::kTimeGraph][0];
  track.Show = 1;
  track.ValueX = track.ListPosX = 0;  // sine ADC
  track.MinX = -750;
  track.MaxX = 750;
  QAction* command = Frame().Command(cmd::kOscilloscopeTaliq);
  command->trigger();
  COnlineMessungDlg& scope = Frame().Oscilloscope(0);
  EXPECT_TRUE(scope.isVisible());
  EXPECT_TRUE(command->isChecked());
  EXPECT_FALSE(Frame().Oscilloscope(1).isVisible());
  command->trigger();
  EXPECT_TRUE(scope.isVisible() && command->isChecked()) << "chosen again while shown, it stays shown and checked";

  Bar().StartStopButton().click();
  const auto redPixels = [&] {
    const QImage plot = scope.PlotArea()->grab().toImage();
    int red = 0;
    for (int y = 0; y < plot.height() - COnlineMessungGrafik::kStripHeight; ++y) {
      for (int x = 0; x < plot.width(); ++x) red += plot.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    }
    return red;
  };
  EXPECT_TRUE(RunUntil([&] { return redPixels() > 100; })) << "the sine of the emulated encoder";
  Bar().StartStopButton().click();

  app_.reset();
  Start();
  EXPECT_TRUE(Frame().Oscilloscope(0).isVisible()) << "open at exit, open at the next start";
  EXPECT_FALSE(Frame().Oscilloscope(1).isVisible());
}

TEST_F(MonitorTest, WithoutADocumentNamedTheMostRecentOneIsOpenedIfItStillExists) {
  const QString kept = QDir(streamDir_.path()).filePath("kept.sarnix");
  const QString gone = QDir(streamDir_.path()).filePath("gone.sarnix");
  for (const QString& path : {kept, gone}) {
    DocumentData data;
    std::string error;
    ASSERT_TRUE(SaveDocument(path.toStdString(), data, error)) << error;
  }
  ASSERT_TRUE(QFile::remove(gone));
  struct Case {
    QString firstRecent;
    std::string expectedPath;
    const char* title;
  };
  for (const Case& c : {Case{kept, kept.toStdString(), "kept.sarnix - Sarnix"}, Case{gone, "", "Untitled - Sarnix"}}) {
    SCOPED_TRACE(c.title);
    Preset("Recent File List/File1", c.firstRecent);
    Start();
    EXPECT_EQ(app_->Document()->PathName().string(), c.expectedPath);
    EXPECT_EQ(Frame().windowTitle(), c.title);
    app_.reset();
  }
}

TEST_F(MonitorTest, TheAboutBoxClosesWhenTheAdapterSelectionAsksForIt) {
  Start();
  Frame().Command(cmd::kAppAbout)->trigger();
  const QPointer<CAboutDlg> box = Frame().findChild<CAboutDlg*>();
  ASSERT_TRUE(box != nullptr && box->isVisible());
  EXPECT_TRUE(box->isModal());
  // The frame's device timers go on while the box is open: nothing waits for it in a nested loop.
  Frame().Messages().Send(msg::kCloseAboutDlg);
  EXPECT_TRUE(QTest::qWaitFor([&] { return box == nullptr || !box->isVisible(); }, 5000));
}

TEST_F(MonitorTest, TheThemeChoiceIsKeptForTheNextStart) {
  Start();
  const QColor systemWindow = QApplication::palette().color(QPalette::Window);
  Frame().findChild<QAction*>("theme_dark")->trigger();
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
  app_.reset();

  Start();
  EXPECT_TRUE(Frame().findChild<QAction*>("theme_dark")->isChecked());
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
  Frame().findChild<QAction*>("theme_system")->trigger();
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), systemWindow);
}

TEST_F(MonitorTest, TheDebugCommandShowsTheDebugWindowWithItsText) {
  Start();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  CDebugWinDlg& window = *app_->OutputWin()->Window();
  EXPECT_FALSE(window.isVisible()) << "hidden at start";
  Frame().Command(cmd::kOpenDebugWindow)->trigger();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.Pane(DebugPane::Program).toPlainText().contains("Open device SX240001 channel A...ok"));
}

}  // namespace

// The checked Debug Level chooses how much reaches the debug window: chip commands from level 4
// on, every sample batch at level 5, nothing at all at level 0.
TEST_F(MonitorTest, TheDebugLevelChoosesHowMuchTheDebugWindowIsTold) {
  Start();
  ASSERT_TRUE(WaitForDeviceText(kSarnixdTaliq));
  const auto told = [&] { return app_->OutputWin()->Text().Text(DebugPane::Program); };
  QAction& levelTwo = *Frame().Command(cmd::kDebugLevelFirst + kDebugEvents);
  EXPECT_TRUE(levelTwo.isChecked()) << "the default level";
  Bar().CommandButton(0, 0).click();  // ResCnt
  EXPECT_FALSE(told().contains("Channel A: command 0x01")) << "commands are not told at level 2";

  QAction& levelFive = *Frame().Command(cmd::kDebugLevelFirst + kDebugSamples);
  levelFive.trigger();
  EXPECT_TRUE(levelFive.isChecked());
  EXPECT_FALSE(levelTwo.isChecked()) << "one level at a time";
  Bar().CommandButton(0, 0).click();
  EXPECT_TRUE(told().contains("Channel A: command 0x01 sent")) << told().toStdString();
  Bar().StartStopButton().click();
  EXPECT_TRUE(RunUntil([&] { return told().contains("Channel A: 10 of 10 samples read"); })) << told().toStdString();

  Bar().StartStopButton().click();
  ASSERT_TRUE(RunUntil([&] { return !app_->Document()->IsSampling(); }));
  Frame().Command(cmd::kDebugLevelFirst)->trigger();
  const QString before = told();
  Bar().CommandButton(0, 0).click();
  DebugPrintAt(kDebugFailures, "a failure\r\n");
  EXPECT_EQ(told(), before) << "level 0 tells nothing";
}

// Every button of the tool bar says in the status line what it does.
TEST_F(MonitorTest, EveryToolBarButtonHasItsStatusLineText) {
  Start();
  auto* toolBar = Frame().findChild<QToolBar*>(QStringLiteral("toolBar"));
  ASSERT_NE(toolBar, nullptr);
  int buttons = 0;
  for (QToolButton* button : toolBar->findChildren<QToolButton*>()) {
    if (button->objectName() == QLatin1String("qt_toolbar_ext_button")) continue;
    const QAction* action = button->defaultAction();
    const QString tip = action != nullptr ? action->statusTip() : button->statusTip();
    EXPECT_FALSE(tip.isEmpty()) << (action != nullptr ? action->text() : button->objectName()).toStdString();
    ++buttons;
  }
  EXPECT_EQ(buttons, 7) << "new, open, save, oscilloscope, export, configuration, about";
  EXPECT_EQ(Frame().Command(cmd::kConfiguration)->statusTip(), "Opens the configuration dialog.");
}

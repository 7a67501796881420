// The about box against the emulated adapter: the bridge-library versions, the device
// description for the states of both channels, the Morva module's firmware lines ending at a
// failed read, and the refresh by the box's one-second timer.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <cstring>
#include <memory>
#include <string>

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/shell/about_dlg.h"
#include "simulator/simulated_backend.h"
#include "tests/support/emulated_device.h"
#include "tests/support/test_support.h"

namespace {

// The lines for an open adapter with both channels up to the Morva module's heading.
constexpr const char* kAdapterLines =
    "USB adapter:\tKELVOR - SARNIXD\r\n"
    "Serial number:\tSX240001\r\n"
    "\r\n";
constexpr const char* kAppVersionLine = "  Application Version = v2.1.4.0\r\n";
constexpr const char* kBootVersionLine = "  Bootloader Version = v1.0.2.0\r\n";
constexpr const char* kSerialLine = "  Serial Number = 240117\r\n";

class AboutDlgTest : public ::testing::Test {
 protected:
  void TearDown() override { test_support::StopEmulatedDevice(model_); }

  // Emulated adapters of the scenario (default: one SARNIXD); both bridges loaded.
  void Start(const std::string& scenarioText = {}) {
    test_support::StartEmulatedDevice(scenarioText, backend_, model_);
    ASSERT_TRUE(model_);
  }

  // Opens the first adapter and keeps its record as discovery does: channel A's serial and the
  // adapter's display name.
  void OpenAdapter() {
    model_->SetSPIParameters(2, 22);
    ASSERT_EQ(model_->OpenDevice("SX240001A"), d2xx::kOk);
    std::strcpy(adapter_.SerialNumber, "SX240001A");
    std::strcpy(adapter_.Description, "KELVOR - SARNIXD");
  }

  QString Describe(int taliqType, int morvaType) { return DeviceText(*model_, {taliqType, morvaType}, adapter_); }

  sim::SimulatedChannel& ChannelB() { return backend_->Adapter(0).Channel(1); }

  std::shared_ptr<sim::SimulatedBackend> backend_;
  std::unique_ptr<CTalqModell> model_;
  d2xx::DeviceInfoRecord adapter_{};
};

TEST_F(AboutDlgTest, VersionTextShowsBothBridgeLibrariesWithMinorAndBuildRunTogether) {
  Start();
  EXPECT_EQ(VersionText(*model_, "0.1.0"),
            "Version: 0.1.0\r\n\r\nDLL-Version Taliq: v1.23\r\nDLL-Version Morva Module: v1.21\r\n");
}

TEST_F(AboutDlgTest, VersionTextPrintsAMissingLibrarysFillBytesAsTheyAre) {
  CTalqModell withoutLibraries;
  EXPECT_EQ(VersionText(withoutLibraries, "0.1.0"),
            "Version: 0.1.0\r\n\r\n"
            "DLL-Version Taliq: v-858993460.-858993460-858993460\r\n"
            "DLL-Version Morva Module: v-858993460.-858993460-858993460\r\n");
}

TEST_F(AboutDlgTest, WithoutAnOpenAdapterNoDeviceIsFound) {
  Start();
  EXPECT_EQ(Describe(1, 1), "No device found");
}

TEST_F(AboutDlgTest, DescribesBothChannelsAndTheMorvaFirmware) {
  Start();
  OpenAdapter();
  const QString firmware = QString("\r\nMorva Module:\r\n") + kAppVersionLine + kBootVersionLine + kSerialLine;
  struct Case {
    int taliqType;
    int morvaType;
    QString chipLines;
  };
  const Case cases[] = {
      {1, 1, "KV-IC Taliq:\tKV-Taliq\r\nKV-IC Morva Module:\tMorva Module\r\n" + firmware},
      {2, 1, "KV-IC Taliq:\tKV-TalqM\r\nKV-IC Morva Module:\tMorva Module\r\n" + firmware},
      {0, 7, "KV-IC Taliq:\tUnknown\r\nKV-IC Morva Module:\tMorva Module\r\n" + firmware},
      {1, 0, "KV-IC Taliq:\tKV-Taliq\r\nKV-IC Morva Module:\tUnknown\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(c.taliqType, c.morvaType), kAdapterLines + c.chipLines)
        << "chip types " << c.taliqType << ", " << c.morvaType;
  }
}

TEST_F(AboutDlgTest, TheModuleReportsItsOwnFirmware) {
  Start("[adapter]\n[channel A]\nchip = taliq\n[channel B]\nchip = morva\n"
        "app_version = 3.10.0.255\nboot_version = 0.0.0.1\nmodule_serial = 7\n");
  OpenAdapter();
  EXPECT_TRUE(Describe(1, 1).endsWith(
      "Morva Module:\r\n  Application Version = v3.10.0.255\r\n  Bootloader Version = v0.0.0.1\r\n"
      "  Serial Number = 7\r\n"));
}

TEST_F(AboutDlgTest, WithChannelBClosedTheMorvaLineShowsADash) {
  Start("[adapter]\nchannel_b = no\n");
  model_->SetSPIParameters(2, 22);
  ASSERT_EQ(model_->OpenDevice("SX240001A"), d2xx::kOk);
  std::strcpy(adapter_.SerialNumber, "SX240001A");
  std::strcpy(adapter_.Description, "KELVOR - USB to SPI");
  EXPECT_EQ(Describe(1, 1),
            "USB adapter:\tKELVOR - USB to SPI\r\nSerial number:\tSX240001\r\n\r\n"
            "KV-IC Taliq:\tKV-Taliq\r\nKV-IC Morva Module:\t-\r\n");
}

// The bus writes of one register read of the Morva module, as the bridge does them.
int WritesPerRegisterRead(sim::SimulatedBackend& backend, CTalqModell& model) {
  backend.Tap().SetRecording(true);
  backend.Tap().Clear();
  std::uint32_t word = 0;
  EXPECT_EQ(model.ReadRegister32(1, chip::reg::kAppVer, word), d2xx::kOk);
  backend.Tap().SetRecording(false);
  return static_cast<int>(backend.Tap().Entries('B', 'W').size());
}

TEST_F(AboutDlgTest, AFailedReadEndsTheFirmwareLinesThere) {
  Start();
  OpenAdapter();
  const QString heading = QString(kAdapterLines) + "KV-IC Taliq:\tKV-Taliq\r\nKV-IC Morva Module:\tMorva Module\r\n" +
                          "\r\nMorva Module:\r\n";
  ChannelB().FailReads(d2xx::kIoError);
  EXPECT_EQ(Describe(1, 1), heading) << "every read fails";
  ChannelB().FailReads(d2xx::kOk);

  // A register read fails when one of its bus writes fails; the writes per read are counted
  // rather than assumed.
  const int writesPerRead = WritesPerRegisterRead(*backend_, *model_);
  ASSERT_GT(writesPerRead, 0);
  const QString cases[] = {heading, heading + kAppVersionLine, heading + kAppVersionLine + kBootVersionLine};
  for (int goodReads = 0; goodReads < 3; ++goodReads) {
    ChannelB().FailWrites(d2xx::kIoError, -1, goodReads * writesPerRead);
    EXPECT_EQ(Describe(1, 1), cases[goodReads]) << goodReads << " register reads succeed";
    ChannelB().FailWrites(d2xx::kOk);
  }
}

TEST_F(AboutDlgTest, ABoxShowsTheDeviceAsSoonAsItIsReadAndFollowsItEverySecond) {
  Start();
  OpenAdapter();
  AcquisitionState state;
  state.ChipType[0] = 1;
  state.ChipType[1] = 1;
  const ProgramInfo program{.ProductName = "Sarnix Monitor", .LegalCopyright = "(c) us", .CompanyName = "us",
                            .ProductVersion = "9.8.7"};
  CAboutDlg box(*model_, state, adapter_, program);

  EXPECT_TRUE(box.VersionLabel().text().startsWith("Version: 9.8.7\n\nDLL-Version Taliq: v1.23\n"));
  const auto shown = [&box] { return box.DeviceBox().toPlainText(); };
  // Read off the window's thread, and shown as soon as it is read.
  ASSERT_TRUE(test_support::RunUntil([&] { return !shown().isEmpty(); }, 2000));
  EXPECT_TRUE(shown().startsWith("USB adapter:\tKELVOR - SARNIXD\nSerial number:\tSX240001\n\n")) << shown().toStdString();
  EXPECT_TRUE(shown().endsWith("  Serial Number = 240117\n")) << shown().toStdString();
  // The values stand in one column after the longest label.
  EXPECT_GT(box.DeviceBox().tabStopDistance(),
            QFontMetrics(box.DeviceBox().font()).horizontalAdvance("KV-IC Morva Module:"));

  state.ChipType[0] = 2;
  EXPECT_TRUE(test_support::RunUntil([&] { return shown().contains("KV-IC Taliq:\tKV-TalqM\n"); }, 5000)) << shown().toStdString();
  model_->CloseDevices();
  EXPECT_TRUE(test_support::RunUntil([&] { return shown() == "No device found"; }, 5000)) << shown().toStdString();
}

}  // namespace

// Adapter discovery against the emulated adapters: what the scans open, when the user is asked,
// how a removal is noticed and reported, and the selection dialog's rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SarnixApp/device/adapter_discovery.h"
#include "SarnixApp/device/device_select_dlg.h"
#include "simulator/simulated_backend.h"
#include "tests/support/emulated_device.h"
#include "tests/support/test_support.h"

namespace {

using test_support::Occurrences;
using test_support::RunUntil;

// What the discovery sent to the other windows.
struct Reports {
  // The texts passed to showStatus, in the order they were sent.
  std::vector<QString> status;
  // Each icon value passed to showIndicator; 0 is sent when no adapter ends up open.
  std::vector<int> indicator;
  int deviceStatusChanged = 0;
  int aboutBoxClosed = 0;
  std::vector<QString> errors;
};

// The single error text that a failed open reports through showError.
const QString kOpenFailed = "An error occurred while opening the USB adapter.";

class AdapterDiscoveryTest : public ::testing::Test {
 protected:
  // The dialog holds a reference to the discovery and the discovery holds references to the model
  // and the fixture's state, so they are destroyed in that order, before the emulator stops.
  void TearDown() override {
    dialog_.reset();
    discovery_.reset();
    test_support::StopEmulatedDevice(model_);
  }

  // The scenario's adapters, a model with both bridges, and the discovery with its dialog.
  // `preferredSerial` stands for the DeviceSerialNo of the last run.
  void Start(const std::string& scenarioText, const char* preferredSerial = "") {
    // The first scan builds the device list.
    test_support::StartEmulatedDevice(scenarioText, backend_, model_, test_support::DeviceList::Leave);
    ASSERT_TRUE(model_);
    // Copying at most size - 1 bytes into the value-initialised record keeps the final byte zero,
    // so the serial always stays terminated.
    std::strncpy(current_.SerialNumber, preferredSerial, sizeof current_.SerialNumber - 1);
    // A non-zero value here lets the tests see that opening an adapter resets each ChipType entry
    // to 0.
    for (auto& chipType : state_.ChipType) chipType = 1;  // identified before; an opening forgets it

    // Each hook records its report in reports_. showDialog really shows the dialog, so its
    // visibility can be checked; dialog_ is read only when the hook is called, after it has been
    // created below.
    AdapterDiscovery::Hooks hooks{
        .showStatus = [this](const QString& text) { reports_.status.push_back(text); },
        .showIndicator = [this](int icon) { reports_.indicator.push_back(icon); },
        .deviceStatusChanged = [this] { ++reports_.deviceStatusChanged; },
        .closeAboutBox = [this] { ++reports_.aboutBoxClosed; },
        .showError = [this](const QString& text) { reports_.errors.push_back(text); },
        .showDialog = [this] { dialog_->ShowCentred(); },
    };
    // The discovery is handed the same lock_ that tests take when they close devices behind its
    // back.
    discovery_ = std::make_unique<AdapterDiscovery>(*model_, lock_, current_, state_, settings_, std::move(hooks));
    dialog_ = std::make_unique<CDeviceSelectDlg>(*discovery_);
  }

  // One timer tick's scan, waited for until its result is handled (every scan here changes the count).
  void Scan() {
    // The scan finishes asynchronously, so the helper counts the handled-result lines first and
    // then runs the event loop until one more appears.
    const int handled = Occurrences(Debug(), "OnDeviceConnected : ");
    discovery_->StartDeviceScan();
    // RunUntil gives false if the condition is not met in time, and the ASSERT then ends the test.
    ASSERT_TRUE(RunUntil([&] { return Occurrences(Debug(), "OnDeviceConnected : ") > handled; }));
  }

  std::string Debug() const { return debug_.Text(); }

  // Finds the dialog's tree by its object name; the dereference assumes that the dialog always has
  // it.
  QTreeWidget& List() { return *dialog_->findChild<QTreeWidget*>("adapterList"); }
  std::vector<QString> DialogRows() {
    std::vector<QString> rows;
    for (int row = 0; row < List().topLevelItemCount(); ++row) rows.push_back(List().topLevelItem(row)->text(0));
    return rows;
  }
  // Clearing first leaves only the clicked row selected; the tests rely on that selection change
  // alone to open the adapter.
  void ClickRow(int row) {
    List().clearSelection();
    List().topLevelItem(row)->setSelected(true);
  }

  std::string CurrentSerial() const { return current_.SerialNumber; }
  std::string CurrentName() const { return current_.Description; }
  bool Open(int channel) const { return model_->IsDeviceOpen(channel); }

  std::shared_ptr<sim::SimulatedBackend> backend_;
  std::unique_ptr<CTalqModell> model_;
  std::recursive_mutex lock_;
  d2xx::DeviceInfoRecord current_{};
  AcquisitionState state_;
  SettingsBlock settings_;
  Reports reports_;
  std::unique_ptr<AdapterDiscovery> discovery_;
  std::unique_ptr<CDeviceSelectDlg> dialog_;
  test_support::DebugCapture debug_;
};

// The scenario names adapters by their bare serial; the current record later holds it with the
// channel letter added, such as "SX240002A".
const std::string kTwoAdapters = "[adapter]\nserial = SX240001\n[adapter]\nserial = SX240002\n";

TEST_F(AdapterDiscoveryTest, TheOnlyAdapterOpensAtTheFirstScanWithoutAsking) {
  // An empty scenario gives the emulator's single default adapter, whose serial is SX240001.
  Start({});
  Scan();
  EXPECT_TRUE(Open(0));
  EXPECT_TRUE(Open(1));
  EXPECT_EQ(Debug(),
            "OnDeviceConnected : 1 device(s) found\r\n"
            "Open device SX240001 channel A...ok\r\nOpen device SX240001 channel B...ok\r\n");
  EXPECT_EQ(reports_.status, std::vector<QString>{"USB: KELVOR - SARNIXD  IC: Unknown"});
  EXPECT_TRUE(reports_.indicator.empty());
  EXPECT_EQ(reports_.deviceStatusChanged, 1);
  EXPECT_TRUE(reports_.errors.empty());
  EXPECT_FALSE(dialog_->isVisible());
  // The current record takes channel A's serial, which is the adapter serial with "A" appended.
  EXPECT_EQ(CurrentSerial(), "SX240001A");
  EXPECT_EQ(CurrentName(), "KELVOR - SARNIXD");
  EXPECT_EQ(state_.ChipType[0], 0);
  EXPECT_EQ(state_.ChipType[1], 0);
  // Opening writes the SPI_HWA value from the settings into the model.
  EXPECT_EQ(model_->GetHWA(), settings_.SPI_HWA);
  // The row of the adapter that is open carries the "(open in this monitor)" suffix, and it is the
  // selected row.
  EXPECT_EQ(DialogRows(), std::vector<QString>{"SX240001  (open in this monitor)"});
  EXPECT_EQ(discovery_->SelectedRow(), 0);
}

TEST_F(AdapterDiscoveryTest, TheRememberedAdapterOpensAmongSeveral) {
  // The remembered serial matches the second adapter, so that adapter opens with no dialog and the
  // first stays closed.
  Start(kTwoAdapters, "SX240002A");
  Scan();
  EXPECT_TRUE(Open(0));
  EXPECT_EQ(CurrentSerial(), "SX240002A");
  EXPECT_NE(Debug().find("Open device SX240002 channel A...ok"), std::string::npos);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(DialogRows(), (std::vector<QString>{"SX240001", "SX240002  (open in this monitor)"}));
}

// The serial remembered from the last run: none, or one not attached now.
class AdapterChoiceTest : public AdapterDiscoveryTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AdapterChoiceTest, WithoutAClearChoiceTheUserPicksFromTheDialog) {
  Start(kTwoAdapters, GetParam());
  Scan();
  // With two adapters and no match, nothing opens; the about box is closed and the dialog is shown
  // instead.
  EXPECT_FALSE(Open(0));
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(reports_.aboutBoxClosed, 1);
  EXPECT_EQ(dialog_->windowTitle(), "Connected USB adapter");
  EXPECT_EQ(List().headerItem()->text(0), "Serial number");
  EXPECT_EQ(DialogRows(), (std::vector<QString>{"SX240001", "SX240002"}));

  // Selecting row 1 is enough to open SX240002 at once.
  ClickRow(1);
  EXPECT_TRUE(Open(0));
  EXPECT_EQ(CurrentSerial(), "SX240002A");
  EXPECT_EQ(reports_.status.back(), "USB: KELVOR - SARNIXD  IC: Unknown");
  EXPECT_EQ(DialogRows(), (std::vector<QString>{"SX240001", "SX240002  (open in this monitor)"}));

  // Picking the open adapter again changes nothing.
  ClickRow(1);
  // The open line still appears once and deviceStatusChanged is still 1, so selecting the open row
  // again does nothing.
  EXPECT_EQ(Occurrences(Debug(), "Open device SX240002 channel A"), 1);
  EXPECT_EQ(reports_.deviceStatusChanged, 1);
}

// The two cases: no remembered serial, and one belonging to no attached adapter.
INSTANTIATE_TEST_SUITE_P(RememberedSerial, AdapterChoiceTest, ::testing::Values("", "SX999999A"));

TEST_F(AdapterDiscoveryTest, UnpluggingTheOpenAdapterClosesItAtTheNextScan) {
  Start({});
  Scan();
  ASSERT_TRUE(Open(0));
  // Unplugging removes the adapter from the emulator's list, as a pulled USB cable would.
  backend_->Adapter(0).Unplug();
  Scan();
  // The scan first reports the new count of 0, then logs the removal of the serial that was open.
  EXPECT_NE(Debug().find("OnDeviceConnected : 0 device(s) found\r\nOnDeviceRemoved : SX240001\r\n"), std::string::npos);
  EXPECT_FALSE(Open(0));
  EXPECT_FALSE(Open(1));
  EXPECT_EQ(reports_.status.back(), "No device found");
  EXPECT_EQ(reports_.indicator, std::vector<int>{0});
  // The second change: one for the open, one for the removal.
  EXPECT_EQ(reports_.deviceStatusChanged, 2);
  EXPECT_EQ(CurrentSerial(), "");
  EXPECT_TRUE(DialogRows().empty());

  // Once replugged, the adapter is new to the list again and the next scan opens it without
  // asking.
  backend_->Adapter(0).Replug();
  Scan();
  EXPECT_TRUE(Open(0)) << "plugged in again, it opens again";
  EXPECT_EQ(CurrentSerial(), "SX240001A");
}

// Besides the open adapter: a second supported adapter, or a device that is no adapter at all.
class OtherDeviceTest : public AdapterDiscoveryTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OtherDeviceTest, UnpluggingItLeavesTheOpenAdapterAlone) {
  // The remembered serial picks the first adapter, so no dialog appears even when the parameter
  // adds a second adapter.
  Start(std::string("[adapter]\nserial = SX240001\n") + GetParam(), "SX240001A");
  Scan();
  ASSERT_TRUE(Open(0));
  backend_->Adapter(1).Unplug();
  Scan();
  EXPECT_TRUE(Open(0));
  EXPECT_TRUE(Open(1));
  // No removal is logged because the unplugged device was not the open one.
  EXPECT_EQ(Debug().find("OnDeviceRemoved"), std::string::npos);
  EXPECT_EQ(Occurrences(Debug(), "Open device SX240001 channel A"), 1) << "not reopened";
  EXPECT_EQ(reports_.deviceStatusChanged, 1);
  EXPECT_EQ(DialogRows(), std::vector<QString>{"SX240001  (open in this monitor)"});
}

INSTANTIATE_TEST_SUITE_P(Devices, OtherDeviceTest,
                         ::testing::Values("[adapter]\nserial = SX240002\n",
                                           "[adapter]\nserial = OTHER\ndescription = USB Serial Converter\n"));

TEST_F(AdapterDiscoveryTest, AnAdapterWhoseChannelBCannotBeOpenedWorksOnChannelA) {
  Start({});
  // Another program holds channel B; it is still listed, so the adapter counts as supported.
  std::unique_ptr<d2xx::Port> held;
  // Holding backend index 1 through backend_ makes the discovery's own open of channel B fail
  // while the adapter stays listed.
  ASSERT_EQ(backend_->Open(1, held), d2xx::kOk);
  Scan();
  EXPECT_TRUE(Open(0));
  EXPECT_FALSE(Open(1));
  // With only channel A open, the reported name is a different one from the name seen when both
  // channels open.
  EXPECT_EQ(CurrentName(), "KELVOR - USB to SPI");
  EXPECT_EQ(reports_.status, std::vector<QString>{"USB: KELVOR - USB to SPI  IC: Unknown"});
  EXPECT_TRUE(reports_.errors.empty());
}

TEST_F(AdapterDiscoveryTest, ASetUpFailureAfterTheDriverOpenedChannelACountsAsOpen) {
  // This scenario makes the MPSSE set-up fail after the driver has opened channel A.
  Start("[adapter]\n[channel A]\nchip = taliq\nno_sync_answer = yes\n");
  Scan();
  EXPECT_TRUE(Open(0));
  EXPECT_FALSE(Open(1)) << "channel B is not tried";
  EXPECT_TRUE(reports_.errors.empty());
  // The set-up failure appears only in the debug log, not as an error report.
  EXPECT_NE(Debug().find("Device-Mode MPSSE cannot be activated"), std::string::npos);
  EXPECT_EQ(Debug().find("channel B"), std::string::npos);
  EXPECT_EQ(reports_.status, std::vector<QString>{"USB: KELVOR - USB to SPI  IC: Unknown"});
  EXPECT_EQ(CurrentSerial(), "SX240001A");
}

TEST_F(AdapterDiscoveryTest, AnAdapterThatCannotBeOpenedIsReported) {
  Start({});
  // Another program holds channel A.
  std::unique_ptr<d2xx::Port> held;
  // Holding channel A means the discovery cannot open the adapter at all.
  ASSERT_EQ(backend_->Open(0, held), d2xx::kOk);
  Scan();
  EXPECT_FALSE(Open(0));
  // A failed open leads to one error, "No device found" as the status, and indicator 0, all in one
  // pass.
  EXPECT_EQ(reports_.errors, std::vector<QString>{kOpenFailed});
  EXPECT_EQ(reports_.status, std::vector<QString>{"No device found"});
  EXPECT_EQ(reports_.indicator, std::vector<int>{0});
  EXPECT_EQ(reports_.deviceStatusChanged, 1);
  EXPECT_EQ(CurrentSerial(), "");
  // SelectedRow is -1 when nothing is open, even though the adapter still has a row.
  EXPECT_EQ(discovery_->SelectedRow(), -1);
  EXPECT_EQ(DialogRows(), std::vector<QString>{"SX240001"});
  EXPECT_TRUE(List().selectedItems().isEmpty());
}

TEST_F(AdapterDiscoveryTest, AfterAResetTheNextScanReopensTheClosedAdapter) {
  Start({});
  Scan();
  ASSERT_TRUE(Open(0));
  {
    // What the configuration page does when the clock divisor changes.
    std::lock_guard lock(lock_);
    // The devices are closed under lock_, the same mutex the discovery uses, as the configuration
    // page does.
    model_->CloseDevices();
  }
  // After the reset the dialog list is empty, and the next scan treats SX240001 as newly attached.
  discovery_->ResetAdapterList();
  EXPECT_TRUE(DialogRows().empty());
  Scan();
  EXPECT_TRUE(Open(0));
  EXPECT_TRUE(Open(1));
  // Two successful opens of channel A show that the adapter really was opened again.
  EXPECT_EQ(Occurrences(Debug(), "Open device SX240001 channel A...ok"), 2);
  EXPECT_EQ(reports_.deviceStatusChanged, 2);
}

TEST_F(AdapterDiscoveryTest, AScanStillRunningAtDestructionIsWaitedForAndDropped) {
  Start({});
  // The scan is started, but no events are processed before the discovery is destroyed.
  discovery_->StartDeviceScan();
  // The dialog goes first because it refers to the discovery.
  dialog_.reset();
  discovery_.reset();
  // Any result the scan queued is delivered here; finding no "OnDeviceConnected" line shows that
  // it was dropped.
  QCoreApplication::processEvents();
  EXPECT_EQ(Debug().find("OnDeviceConnected"), std::string::npos);
  EXPECT_FALSE(Open(0));
  // A filled device list shows that the scan had run to completion before destruction returned.
  EXPECT_NE(model_->GetDeviceList()->DeviceInfo, nullptr) << "the scan had finished its list";
}

}  // namespace

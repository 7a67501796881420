// Adapter discovery on real adapters' terms: the libftdi1 backend lists the adapter the monitor
// has open while other USB devices come and go.
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SarnixApp/device/adapter_discovery.h"
#include "tests/support/test_support.h"
#include "tests/usb_bench/usb_bench.h"

namespace {

using test_support::Occurrences;
using test_support::RunUntil;

sim::Scenario TwoAdapters() {
  sim::Scenario scenario = sim::Scenario::Default();
  scenario.adapters.push_back(scenario.adapters[0]);
  scenario.adapters[1].serial = "SX240002";
  return scenario;
}

TEST(FtdiOverUsbDiscovery, PluggingInASecondAdapterKeepsTheOpenOne) {
  usb_bench::UsbBench bench(TwoAdapters());
  bench.Emulator().Adapter(1).Unplug();
  CTalqModell model;
  ASSERT_EQ(model.LoadBridgeLibraries(), d2xx::kOk);
  std::recursive_mutex lock;
  d2xx::DeviceInfoRecord current{};
  AcquisitionState state;
  const SettingsBlock settings = DefaultSettings();
  test_support::DebugCapture debug;
  int dialogsShown = 0;
  AdapterDiscovery::Hooks hooks;
  hooks.showDialog = [&] { ++dialogsShown; };
  AdapterDiscovery discovery(model, lock, current, state, settings, std::move(hooks));
  auto scan = [&] {
    const int handled = Occurrences(debug.Text(), "OnDeviceConnected : ");
    discovery.StartDeviceScan();
    return RunUntil([&] { return Occurrences(debug.Text(), "OnDeviceConnected : ") > handled; });
  };

  ASSERT_TRUE(scan());
  ASSERT_TRUE(model.IsDeviceOpen(0));
  ASSERT_EQ(std::string(current.SerialNumber), "SX240001A");

  bench.Emulator().Adapter(1).Replug();
  ASSERT_TRUE(scan());
  EXPECT_TRUE(model.IsDeviceOpen(0));
  EXPECT_TRUE(model.IsDeviceOpen(1));
  EXPECT_EQ(std::string(current.SerialNumber), "SX240001A") << "the monitor did not switch";
  EXPECT_EQ(debug.Text().find("OnDeviceRemoved"), std::string::npos);
  EXPECT_EQ(discovery.RowTexts(), (std::vector<QString>{"SX240001  (open in this monitor)", "SX240002"}));
  EXPECT_EQ(dialogsShown, 0);
  model.CloseDevices();
}

}  // namespace

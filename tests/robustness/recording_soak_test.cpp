// A recording that survives the adapter being pulled and plugged in again, with every layer
// real: emulated adapter, bridges, device model, adapter discovery and the acquisition engine.
// Labelled "long": scripts/test -L long.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <mutex>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/device/adapter_discovery.h"
#include "tests/support/emulated_device.h"
#include "tests/support/test_support.h"

namespace {

using test_support::RunUntil;

TEST(RecordingSoak, RecordingResumesAfterEachUnplugAndReplug) {
  std::shared_ptr<sim::SimulatedBackend> backend;
  std::unique_ptr<CTalqModell> model;
  test_support::StartEmulatedDevice({}, backend, model, test_support::DeviceList::Leave);
  ASSERT_TRUE(model);

  QTemporaryDir folder;
  CStreamRingFile streams[2];
  SettingsBlock settings = DefaultSettings();
  settings.StreamDirectory = folder.path().toStdString();
  settings.MaxSampleCount = 1000;
  AcquisitionState state;
  std::recursive_mutex appLock;
  d2xx::DeviceInfoRecord currentAdapter{};
  CTalqDoc document(*model, streams, settings, state);
  ASSERT_TRUE(document.CreateMessageWindow());

  // What the view does after each opening or removal: identify the chips, restart sampling.
  AdapterDiscovery::Hooks hooks;
  hooks.deviceStatusChanged = [&] {
    for (int channel : {0, 1}) state.ChipType[channel] = model->IsDeviceOpen(channel) ? model->GetChipType(channel) : 0;
    document.GetMessageWindow()->Send(msg::kDeviceStatusChanged);
  };
  AdapterDiscovery discovery(*model, appLock, currentAdapter, state, settings, hooks);
  QTimer scanTimer;  // the view's one-second scan, faster here
  QObject::connect(&scanTimer, &QTimer::timeout, [&] { discovery.StartDeviceScan(); });
  scanTimer.start(200);

  state.MeasurementActive = 1;
  for (int cycle = 0; cycle < 3; ++cycle) {
    // Discovery opens the adapter and the chips are identified; sampling starts on fresh files.
    ASSERT_TRUE(RunUntil([&] { return model->IsDeviceOpen(0) && state.ChipType[0] != 0; })) << "cycle " << cycle;
    ASSERT_TRUE(RunUntil([&] { return streams[0].GetRecordCount() >= 50 && streams[1].GetRecordCount() >= 2; }))
        << "cycle " << cycle;
    backend->Adapter(0).Unplug();
    ASSERT_TRUE(RunUntil([&] { return !model->IsDeviceOpen(0) && !model->IsDeviceOpen(1) && state.ChipType[0] == 0; }))
        << "cycle " << cycle;
    EXPECT_GE(streams[0].GetRecordCount(), 50) << "the recording stays until measuring starts again";
    backend->Adapter(0).Replug();
  }
  scanTimer.stop();
  state.MeasurementActive = 0;
  document.GetMessageWindow()->Send(msg::kDeviceStatusChanged);
}

}  // namespace

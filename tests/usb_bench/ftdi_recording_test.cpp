// The acquisition engine recording both channels through the real libftdi1 on the fake libusb.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <iostream>
#include <memory>

#include "SarnixApp/acquisition/talq_doc.h"
#include "tests/support/test_support.h"
#include "tests/usb_bench/usb_bench.h"

namespace {

using test_support::RunUntil;

TEST(FtdiOverUsbRecording, RecordsBothChannels) {
  usb_bench::UsbBench bench;
  CTalqModell model;
  ASSERT_EQ(model.LoadBridgeLibraries(), d2xx::kOk);
  ASSERT_EQ(model.CreateDeviceList(), d2xx::kOk);
  model.SetSPIParameters(2, 22);
  ASSERT_EQ(model.OpenDevice("SX240001A"), d2xx::kOk);
  AcquisitionState state;
  for (int channel : {0, 1}) state.ChipType[channel] = model.GetChipType(channel);
  ASSERT_NE(state.ChipType[0], 0);
  ASSERT_NE(state.ChipType[1], 0);

  QTemporaryDir folder;
  SettingsBlock settings = DefaultSettings();
  settings.StreamDirectory = folder.path().toStdString();
  settings.MaxSampleCount = 1000;
  CStreamRingFile streams[2];
  {
    CTalqDoc document(model, streams, settings, state);
    ASSERT_TRUE(document.CreateMessageWindow());
    state.MeasurementActive = 1;
    document.GetMessageWindow()->Send(msg::kDeviceStatusChanged);

    // Channel B records one sample per tick of its timer (100 ms) when its transfers keep up.
    ASSERT_TRUE(RunUntil([&] { return streams[1].GetRecordCount() >= 1; }));
    QElapsedTimer clock;
    clock.start();
    const int first = streams[1].GetRecordCount();
    ASSERT_TRUE(RunUntil([&] { return streams[1].GetRecordCount() >= first + 20; }));
    const double rate = 1000.0 * (streams[1].GetRecordCount() - first) / static_cast<double>(clock.elapsed());
    std::cout << "channel B recorded " << rate << " samples/s through libftdi\n";
    RecordProperty("ChannelBSamplesPerSecond", std::to_string(rate));

    state.MeasurementActive = 0;
    document.GetMessageWindow()->Send(msg::kDeviceStatusChanged);
  }
  EXPECT_GE(streams[0].GetRecordCount(), 100) << "channel A records ten samples per tick";
  for (int channel : {0, 1}) {
    _STRUCT_ROHWERTE record{};
    ASSERT_TRUE(streams[channel].ReadAt(0, &record, 1, streams[channel].GetWritePosition(), true));
    EXPECT_NE(record.Vector, 0) << "a live sample on channel " << channel;
  }
  model.CloseDevices();
}

}  // namespace

// The acquisition engine meets a fault the scenario times in the middle of a recording.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "SarnixApp/acquisition/talq_doc.h"
#include "tests/support/emulated_device.h"
#include "tests/support/test_support.h"

namespace {

using test_support::RunUntil;

bool IsZeroed(const _STRUCT_ROHWERTE& record) {
  static const _STRUCT_ROHWERTE zero{};
  return std::memcmp(&record, &zero, sizeof record) == 0;
}

// Reads from 10 s to 20 s on the adapter's clock fail on both channels: while they do nothing is
// appended; afterwards the workers append to the same files again, and no record is a zeroed
// stand-in for a failed read. The gap shows: the samples the failed ticks wanted are counted as
// lost, and the records' time stamps jump over the time the reads failed.
TEST(RecordingFault, ReadsThatFailForAWhileAddNothingAndRecordingGoesOn) {
  std::atomic<double> seconds{0.0};
  std::shared_ptr<sim::SimulatedBackend> backend;
  std::unique_ptr<CTalqModell> model;
  test_support::StartEmulatedDevice(
      "[adapter]\n[channel A]\nchip = taliq\nfail_read_at = 10\nfail_read_for = 10\n"
      "[channel B]\nchip = morva\nfail_read_at = 10\nfail_read_for = 10\n",
      backend, model, test_support::DeviceList::Create, [&seconds] { return seconds.load(); });
  ASSERT_TRUE(model);
  backend->Tap().SetRecording(true);
  model->SetSPIParameters(2, 22);
  ASSERT_EQ(model->OpenDevice("SX240001A"), d2xx::kOk);

  QTemporaryDir folder;
  CStreamRingFile streams[2];
  SettingsBlock settings = DefaultSettings();
  settings.StreamDirectory = folder.path().toStdString();
  settings.MaxSampleCount = 100000;
  AcquisitionState state;
  for (int channel : {0, 1}) state.ChipType[channel] = model->GetChipType(channel);
  auto document = std::make_unique<CTalqDoc>(*model, streams, settings, state);
  ASSERT_TRUE(document->CreateMessageWindow());
  state.MeasurementActive = 1;
  document->GetMessageWindow()->Send(msg::kDeviceStatusChanged);
  ASSERT_TRUE(RunUntil([&] { return streams[0].GetRecordCount() >= 20 && streams[1].GetRecordCount() >= 2; }));
  _STRUCT_ROHWERTE first{};
  ASSERT_TRUE(streams[0].ReadAt(0, &first, 1, streams[0].GetWritePosition(), false));

  // Each worker tries once per tick and gives up at its first failed read: channel A after its
  // list read's one write, channel B after the four writes of a register read, and then four more
  // for the status word.
  auto writes = [&](char channel) { return backend->Tap().Entries(channel, 'W').size(); };
  auto triesPass = [&](std::size_t ticks) {
    const std::size_t a = writes('A'), b = writes('B');
    return RunUntil([&] { return writes('A') >= a + ticks && writes('B') >= b + 8 * ticks; });
  };
  seconds = 10.0;
  const auto faultStart = std::chrono::steady_clock::now();
  ASSERT_TRUE(triesPass(2));  // a batch under way when the fault struck has ended
  const int during[2] = {streams[0].GetRecordCount(), streams[1].GetRecordCount()};
  ASSERT_TRUE(triesPass(3));
  EXPECT_EQ(streams[0].GetRecordCount(), during[0]);
  EXPECT_EQ(streams[1].GetRecordCount(), during[1]);
  EXPECT_TRUE(document->IsSampling()) << "the engine keeps trying";

  seconds = 20.0;
  const auto faultMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - faultStart);
  ASSERT_TRUE(RunUntil([&] {
    return streams[0].GetRecordCount() >= during[0] + 20 && streams[1].GetRecordCount() >= during[1] + 2;
  }));
  state.MeasurementActive = 0;
  document->GetMessageWindow()->Send(msg::kDeviceStatusChanged);
  document.reset();

  for (int channel : {0, 1}) {
    const int count = streams[channel].GetRecordCount();
    std::vector<_STRUCT_ROHWERTE> records(static_cast<std::size_t>(count));
    ASSERT_TRUE(streams[channel].ReadAt(0, records.data(), count, streams[channel].GetWritePosition(), false));
    for (int i = 0; i < count; ++i) EXPECT_FALSE(IsZeroed(records[i])) << "channel " << channel << " record " << i;
    std::uint32_t widestStep = 0;
    for (int i = 1; i < count; ++i) {
      ASSERT_GE(records[i].TimeStamp, records[i - 1].TimeStamp) << "channel " << channel << " record " << i;
      widestStep = std::max(widestStep, records[i].TimeStamp - records[i - 1].TimeStamp);
    }
    EXPECT_GE(static_cast<long long>(widestStep), faultMs.count() - 200) << "channel " << channel;
    // At least the three ticks that went by entirely within the fault wanted their whole batches.
    EXPECT_GE(state.LostSamples[channel], 3 * CTalqDoc::kBatchSize[channel]) << "channel " << channel;
    if (channel == 0) {
      EXPECT_EQ(std::memcmp(&records[0], &first, sizeof first), 0) << "the same file goes on";
    }
  }
  test_support::StopEmulatedDevice(model);
}

}  // namespace

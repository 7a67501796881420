// The acquisition engine against the emulated adapter, on a Qt event loop.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/talq_doc.h"
#include "platform/d2xx/backend_select.h"
#include "simulator/simulated_backend.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"

namespace {

using test_support::RunUntil;

// Counts the device-status broadcasts the document sends to its views.
struct StatusWatcher : CDocUpdateTarget {
  int deviceStatusUpdates = 0;
  void OnDocUpdate(CDocUpdateTarget*, int hint, void*) override {
    if (hint == kHintDeviceStatus) ++deviceStatusUpdates;
  }
};

class TalqDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = std::make_shared<sim::SimulatedBackend>(sim::Scenario::Default());
    d2xx::InstallBackend(backend_);
    ASSERT_EQ(model_.LoadBridgeLibraries(), d2xx::kOk);
    ASSERT_EQ(model_.CreateDeviceList(), d2xx::kOk);
    model_.SetSPIParameters(2, 22);
    ASSERT_EQ(model_.OpenDevice("SX240001A"), d2xx::kOk);
    for (int channel : {0, 1}) state_.ChipType[channel] = model_.GetChipType(channel);
    settings_.StreamDirectory = folder_.path().toStdString();
    settings_.MaxSampleCount = 1000;
    document_ = std::make_unique<CTalqDoc>(model_, streams_, settings_, state_);
    ASSERT_TRUE(document_->CreateMessageWindow());
    document_->AddView(&watcher_);
    document_->SetRecordingFailedHandler([this](const std::string& why) { failures_.push_back(why); });
  }

  void TearDown() override {
    document_.reset();
    model_.CloseDevices();
    d2xx::InstallBackend(nullptr);
  }

  void SetMeasuring(bool on) {
    state_.MeasurementActive = on ? 1 : 0;
    document_->GetMessageWindow()->Send(msg::kDeviceStatusChanged);
  }

  QTemporaryDir folder_;
  std::shared_ptr<sim::SimulatedBackend> backend_;
  CTalqModell model_;
  CStreamRingFile streams_[2];
  SettingsBlock settings_ = DefaultSettings();
  AcquisitionState state_;
  StatusWatcher watcher_;
  std::vector<std::string> failures_;
  std::unique_ptr<CTalqDoc> document_;
};

TEST_F(TalqDocTest, MeasuringFillsBothStreamsAndStoppingKeepsTheRecords) {
  SetMeasuring(true);
  ASSERT_TRUE(RunUntil([&] { return streams_[0].GetRecordCount() >= 30 && streams_[1].GetRecordCount() >= 3; }));
  SetMeasuring(false);
  const int kept = streams_[0].GetRecordCount();
  EXPECT_GE(kept, 30) << "stopping does not empty the files";
  _STRUCT_ROHWERTE record{};
  EXPECT_TRUE(streams_[0].ReadAt(0, &record, 1, streams_[0].GetWritePosition(), true));
  EXPECT_NE(record.Vector, 0) << "a live sample";

  // The stopped recording can be viewed: one shown track gets a point per record of the screen.
  auto& track = document_->Data().OsziSettings[0].Tracks[OsziChannelSettings::kTimeGraph][0];
  track.Show = 1;
  track.ValueX = 0;  // sine ADC
  document_->ComputeTrackScaling(0, {0, 0, 600, 400}, true);
  const int screen = std::min(document_->RecordCountSnapshot(0), 10 * document_->Data().OsziSettings[0].TimeBase);
  EXPECT_EQ(document_->LoadOsziWindow(0, 0)[0].PointCount, screen);
  EXPECT_GT(screen, 0);
}

TEST_F(TalqDocTest, ChangingTheIntervalWhileMeasuringEmptiesBothStreams) {
  SetMeasuring(true);
  ASSERT_TRUE(RunUntil([&] { return streams_[0].GetRecordCount() >= 40 && streams_[1].GetRecordCount() >= 2; }));
  const int before = streams_[0].GetRecordCount();
  settings_.TimerMeasurement = 200;
  document_->GetMessageWindow()->Send(msg::kDeviceStatusChanged);
  // At most the batch a worker was still appending arrives after the files were emptied.
  EXPECT_LE(streams_[0].GetRecordCount(), 10);
  EXPECT_LT(streams_[0].GetRecordCount(), before);
  EXPECT_LE(streams_[1].GetRecordCount(), 1);
  EXPECT_EQ(document_->RecordCountSnapshot(0), 0);
}

// The view reports a chip that no longer answers (or an adapter change) with chip type 0 while
// measuring is still on; the dialog bar switches it off afterwards. Nothing recorded is lost.
TEST_F(TalqDocTest, AChipThatGoesAwayWhileMeasuringKeepsTheRecording) {
  SetMeasuring(true);
  ASSERT_TRUE(RunUntil([&] { return streams_[0].GetRecordCount() >= 40 && streams_[1].GetRecordCount() >= 2; }));
  for (auto& chipType : state_.ChipType) chipType = 0;
  document_->GetMessageWindow()->Send(msg::kDeviceStatusChanged);
  const int kept[] = {streams_[0].GetRecordCount(), streams_[1].GetRecordCount()};
  SetMeasuring(false);
  EXPECT_GE(kept[0], 40);
  EXPECT_GE(kept[1], 2);
  EXPECT_GE(streams_[0].GetRecordCount(), kept[0]);
  EXPECT_GE(streams_[1].GetRecordCount(), kept[1]);
}

TEST_F(TalqDocTest, StreamFilesThatCannotBeOpenedStopMeasuringAndSayWhy) {
  CStreamRingFile otherProgram;  // holds channel A's file, as a second recorder would
  const auto held = StreamFilePath(settings_.StreamDirectory, 0);
  ASSERT_TRUE(otherProgram.Open(held, 1000));
  SetMeasuring(true);
  EXPECT_EQ(state_.MeasurementActive, 0);
  EXPECT_FALSE(document_->IsSampling());
  EXPECT_EQ(failures_, std::vector<std::string>{"The stream file " + held.string() +
                                                " cannot be opened: another program records into it."});
  EXPECT_GE(watcher_.deviceStatusUpdates, 1) << "the windows learn that measuring is off";
}

TEST_F(TalqDocTest, AStreamFileThatCannotBeWrittenStopsMeasuringAndKeepsTheRecording) {
  SetMeasuring(true);
  ASSERT_TRUE(RunUntil([&] { return streams_[0].GetRecordCount() >= 20; }));
  {
    // As on a full disk: the next appends fail part-way.
    test_support::FileSizeLimit limit(static_cast<rlim_t>(streams_[0].GetByteCount()));
    ASSERT_TRUE(RunUntil([&] { return !failures_.empty(); }));
  }
  EXPECT_NE(failures_.front().find("cannot be written: File too large."), std::string::npos) << failures_.front();
  EXPECT_EQ(state_.MeasurementActive, 0);
  EXPECT_FALSE(document_->IsSampling());
  EXPECT_GE(streams_[0].GetRecordCount(), 20) << "what was recorded stays";
}

TEST_F(TalqDocTest, ChannelOneStatusWordIsBroadcastOnlyWhenItChanges) {
  SetMeasuring(true);
  const int afterStart = watcher_.deviceStatusUpdates;
  ASSERT_TRUE(RunUntil([&] { return watcher_.deviceStatusUpdates == afterStart + 1; })) << "first word read";
  const std::uint32_t word = state_.StatusWord[1];
  EXPECT_NE(word, 0u);
  const int reads = streams_[1].GetRecordCount();
  ASSERT_TRUE(RunUntil([&] { return streams_[1].GetRecordCount() >= reads + 3; }));
  EXPECT_EQ(watcher_.deviceStatusUpdates, afterStart + 1) << "the same word posts nothing";

  state_.StatusWord[1] = 0;  // the next read differs from the stored word
  ASSERT_TRUE(RunUntil([&] { return watcher_.deviceStatusUpdates == afterStart + 2; }));
  const int settled = streams_[1].GetRecordCount();
  ASSERT_TRUE(RunUntil([&] { return streams_[1].GetRecordCount() >= settled + 3; }));
  EXPECT_EQ(watcher_.deviceStatusUpdates, afterStart + 2) << "one post per change";
}

TEST_F(TalqDocTest, IdleOrUnidentifiedChannelsAreNotSampled) {
  state_.ChipType[1] = 0;
  SetMeasuring(true);
  ASSERT_TRUE(RunUntil([&] { return streams_[0].GetRecordCount() >= 20; }));
  EXPECT_EQ(streams_[1].GetRecordCount(), 0);
}

TEST_F(TalqDocTest, AShortBatchFlagsLostPacketsUntilShortlyAfterTheNextValues) {
  SetMeasuring(true);
  ASSERT_TRUE(RunUntil([&] { return streams_[0].GetRecordCount() >= 10; }));
  // A worker at the lowest priority on a busy machine may itself miss a read's time-out now and then.
  ASSERT_TRUE(RunUntil([&] { return state_.PacketsLost == 0; }));
  backend_->Adapter(0).Channel(0).FailReads(d2xx::kIoError, 1);
  ASSERT_TRUE(RunUntil([&] { return state_.PacketsLost == 1; }));
  ASSERT_TRUE(RunUntil([&] { return state_.PacketsLost == 0; }));
}

TEST_F(TalqDocTest, ClosingWaitsForAWorkerInsideADeviceRead) {
  backend_->Tap().SetRecording(true);
  backend_->Adapter(0).Channel(0).DropAnswers(1);  // the next read waits for its 500 ms time-out
  SetMeasuring(true);
  // The worker has sent its first block and now waits for the lost answer.
  ASSERT_TRUE(RunUntil([&] { return !backend_->Tap().Entries('A', 'W').empty(); }));
  document_.reset();
  // The read ended (with its time-out) before the document was gone.
  EXPECT_FALSE(backend_->Tap().Entries('A', 'R').empty());
}

}  // namespace

// The value calculation of one channel against a real stream ring file: live batches through the
// worker thread, window and cursor reads, freezing, and a failed fetch.
#include "SarnixApp/scope/online_messung_calc.h"

#include <gtest/gtest.h>

#include "SarnixApp/acquisition/stream_ring_file.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kMaxSampleCount = 200;  // the ring's capacity
constexpr int kScreen = 150;          // 10 divisions of 15 samples
constexpr int kCountTrack = 0;
constexpr int kDifferenceTrack = 1;
constexpr int kHiddenTrack = 2;
constexpr auto kBoundedWait = 10s;

// Counts the worker's reports and lets a test wait for them without sleeping.
class NewValuesCounter {
 public:
  void Report() {
    {
      std::lock_guard lock(Mutex);
      ++Count;
    }
    Changed.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock lock(Mutex);
    return Changed.wait_for(lock, kBoundedWait, [&] { return Count >= count; });
  }
  int Reported() {
    std::lock_guard lock(Mutex);
    return Count;
  }

 private:
  std::mutex Mutex;
  std::condition_variable Changed;
  int Count = 0;
};

std::filesystem::path ScratchFile() {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return std::filesystem::temp_directory_path() /
         ("sarnix-calc-" + test + "-" + std::to_string(std::random_device{}()) + ".dat");
}

// Channel 0 (Taliq); track 0 plots the count value and track 1 the count difference, both with a
// scale of 1, so that a point's y is the value itself. Track 2 is hidden and holds old points.
class OnlineMessungCalcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Stream.Open(ScratchFile(), kMaxSampleCount));
    Settings.TimeBase = 15;
    auto& tracks = Settings.Tracks[OsziChannelSettings::kTimeGraph];
    tracks[kCountTrack].Show = 1;
    tracks[kCountTrack].ValueX = kCountValue;
    tracks[kDifferenceTrack].Show = 1;
    tracks[kDifferenceTrack].ValueX = kCountDifference;
    for (DatenspurPoints& track : Tracks) track.ScaleX = track.ScaleY = 1.0;
    Tracks[kHiddenTrack].PointCount = 3;
    Tracks[kHiddenTrack].Points[0] = {1.0f, -42.0f};
    Calc = std::make_unique<COnlineMessungCalc>(
        0, Stream, Settings, Tracks, [] { return kMaxSampleCount; },
        [this] { NewValues.Report(); });
  }

  // Records whose count values run from `firstCount` upwards, appended as the channel-0 worker
  // does, ten at a time.
  void Append(int firstCount, int count) {
    for (int done = 0; done < count; done += 10) {
      std::vector<_STRUCT_ROHWERTE> block(static_cast<std::size_t>(std::min(10, count - done)));
      for (std::size_t i = 0; i < block.size(); ++i) {
        block[i].CountValue = firstCount + done + static_cast<int>(i);
      }
      ASSERT_TRUE(Stream.Append(block.data(), static_cast<int>(block.size())));
    }
  }

  // One sampling tick: snapshots, fetch, wake-up; returns the records fetched.
  int Tick() {
    int read = 0;
    if (Calc->FetchNewest(&read, Stream.GetWritePosition(), Stream.GetRecordCount())) {
      Calc->SignalNewValues(read);
    }
    return read;
  }

  bool LoadWindow(int first) {
    return Calc->LoadOsziWindow(first, Stream.GetWritePosition(), Stream.GetRecordCount());
  }

  std::vector<float> Plotted(int track) {
    ChannelTrackPoints copy;
    Calc->CopyTrackPoints(copy);
    std::vector<float> values;
    for (int j = 0; j < copy[track].PointCount; ++j) values.push_back(copy[track].Points[j].Y);
    return values;
  }

  CStreamRingFile Stream;
  OsziChannelSettings Settings;
  ChannelTrackPoints Tracks{};
  NewValuesCounter NewValues;
  std::unique_ptr<COnlineMessungCalc> Calc;  // last: stops before what it works on goes
};

std::vector<float> Ramp(float first, int count) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(first + static_cast<float>(i));
  return values;
}

TEST_F(OnlineMessungCalcTest, LiveBatchesTakeTheFirstDifferenceFromTheLastRecord) {
  Append(1000, 10);
  ASSERT_EQ(Tick(), 10);
  ASSERT_TRUE(NewValues.WaitFor(1));
  EXPECT_EQ(Plotted(kCountTrack), Ramp(1000, 10));
  std::vector<float> differences(10, 1.0f);
  differences[0] = 1000.0f;  // against the all-zero last record of a new object
  EXPECT_EQ(Plotted(kDifferenceTrack), differences);

  // The next tick fetches the whole screen of newest records again.
  Append(2000, 10);
  ASSERT_EQ(Tick(), 20);
  ASSERT_TRUE(NewValues.WaitFor(2));
  differences.assign(20, 1.0f);
  differences[0] = 1000.0f - 1009.0f;
  differences[10] = 2000.0f - 1009.0f;
  EXPECT_EQ(Plotted(kDifferenceTrack), differences);
  EXPECT_EQ(Calc->GetLastRecord().Value(kCountValue), 2009.0);
  EXPECT_EQ(Calc->GetAutoSetRecords()[19].Value(kCountValue), 2009.0);
  EXPECT_EQ(Plotted(kHiddenTrack), (std::vector<float>{-42.0f, 0.0f, 0.0f}));

  Calc.reset();  // joins the worker: no report can be pending
  EXPECT_EQ(NewValues.Reported(), 2);
}

TEST_F(OnlineMessungCalcTest, FailedFetchClearsTheLastRecordAndEveryTrackOnTheNextWakeUp) {
  Append(500, 10);
  Tick();
  ASSERT_TRUE(NewValues.WaitFor(1));
  ASSERT_NE(Calc->GetLastRecord().Value(kCountValue), 0.0);

  Stream.Close();
  int read = -1;
  EXPECT_FALSE(Calc->FetchNewest(&read, Stream.GetWritePosition(), Stream.GetRecordCount()));
  EXPECT_EQ(read, 0);
  Calc->SignalNewValues(0);
  ASSERT_TRUE(NewValues.WaitFor(2));

  const _STRUCT_WERTE_CALC last = Calc->GetLastRecord();
  for (double slot : last.Slot) EXPECT_EQ(slot, 0.0);
  for (int t = 0; t < 8; ++t) EXPECT_TRUE(Plotted(t).empty()) << "track " << t;
}

TEST_F(OnlineMessungCalcTest, WindowHasNoDifferenceForItsFirstRecordAndFailsOutsideTheRecords) {
  Append(7000, 50);
  ASSERT_TRUE(LoadWindow(20));
  EXPECT_EQ(Plotted(kCountTrack), Ramp(7020, 30));
  std::vector<float> differences(30, 1.0f);
  differences[0] = 0.0f;  // left as the new buffer held it
  EXPECT_EQ(Plotted(kDifferenceTrack), differences);

  // Past the end of a ring that has not wrapped: nothing to show.
  EXPECT_FALSE(LoadWindow(60));
  EXPECT_TRUE(Plotted(kCountTrack).empty());
  EXPECT_TRUE(Plotted(kHiddenTrack).empty());
}

TEST_F(OnlineMessungCalcTest, WindowReadBeforeTheWorkerRunsLeavesTheFetchedBatchAlone) {
  Append(400, 20);
  int read = 0;
  ASSERT_TRUE(Calc->FetchNewest(&read, Stream.GetWritePosition(), Stream.GetRecordCount()));
  // The view scrolls back while the worker has not yet taken the batch.
  ASSERT_TRUE(LoadWindow(5));
  Calc->SignalNewValues(read);
  ASSERT_TRUE(NewValues.WaitFor(1));
  EXPECT_EQ(Plotted(kCountTrack), Ramp(400, 20));
}

TEST_F(OnlineMessungCalcTest, FullRingKeepsTheWindowClearOfTheOldestHundredRecords) {
  Append(0, 250);  // full; the oldest record is count 50
  struct Case {
    int First;
    float FirstShown;
  };
  for (const Case c : {Case{0, 150}, Case{99, 150}, Case{120, 170}, Case{-5, 150}}) {
    SCOPED_TRACE(c.First);
    ASSERT_TRUE(LoadWindow(c.First));
    const int shownFrom = std::max(c.First, 100);
    EXPECT_EQ(Plotted(kCountTrack), Ramp(c.FirstShown, std::min(kScreen, 200 - shownFrom)));
  }

  // The cursor record is not moved off the oldest records.
  ASSERT_TRUE(Calc->LoadSingle(0, Stream.GetWritePosition()));
  EXPECT_EQ(Calc->GetCursorRecord().Value(kCountValue), 50.0);
}

TEST_F(OnlineMessungCalcTest, CursorReadFailsOutsideTheRecordsAndKeepsTheCursorRecord) {
  Append(300, 40);
  ASSERT_TRUE(Calc->LoadSingle(7, Stream.GetWritePosition()));
  EXPECT_EQ(Calc->GetCursorRecord().Value(kCountValue), 307.0);
  EXPECT_FALSE(Calc->LoadSingle(40, Stream.GetWritePosition()));
  EXPECT_FALSE(Calc->LoadSingle(-1, Stream.GetWritePosition()));
  EXPECT_EQ(Calc->GetCursorRecord().Value(kCountValue), 307.0);
}

TEST_F(OnlineMessungCalcTest, FrozenViewKeepsItsWindowWhileTheNewestValuesGoOn) {
  Append(100, 30);
  ASSERT_TRUE(LoadWindow(10));
  Calc->SetDrawArea({0.0f, 0.0f, 400.0f, 300.0f}, true);

  Append(900, 10);
  ASSERT_EQ(Tick(), 40);
  ASSERT_TRUE(NewValues.WaitFor(1));
  EXPECT_EQ(Plotted(kCountTrack), Ramp(110, 20));
  EXPECT_EQ(Calc->GetLastRecord().Value(kCountValue), 909.0);
  EXPECT_EQ(Calc->GetAutoSetRecords()[0].Value(kCountValue), 110.0);

  // Thawed, the automatic range looks at the newest batch, and the next batch is drawn again.
  Calc->SetDrawArea({0.0f, 0.0f, 400.0f, 300.0f}, false);
  EXPECT_EQ(Calc->GetAutoSetRecords()[0].Value(kCountValue), 100.0);
  Tick();
  ASSERT_TRUE(NewValues.WaitFor(2));
  EXPECT_EQ(Plotted(kCountTrack).size(), 40u);
  EXPECT_EQ(Plotted(kCountTrack).back(), 909.0f);
}

// Runs `action` on a thread of its own; false if it has not finished within the bounded wait. A
// hung action is left behind, so that the test fails instead of hanging.
template <typename Action>
bool FinishesInTime(Action action) {
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  std::thread([finished, action = std::move(action)]() mutable {
    action();
    finished->set_value();
  }).detach();
  return done.wait_for(kBoundedWait) == std::future_status::ready;
}

TEST_F(OnlineMessungCalcTest, DestructionEndsTheWaitingWorker) {
  Append(0, 10);
  Tick();
  ASSERT_TRUE(NewValues.WaitFor(1));  // the worker is back to waiting
  EXPECT_TRUE(FinishesInTime([calc = std::move(Calc)]() mutable { calc.reset(); }));
}

}  // namespace

// Faults of the emulated adapter, the driver layer's handle rules, and the bus trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <utility>

#include "sim_fixture.h"

namespace sim::testing {
namespace {

class FaultsTest : public SimulatorTest {
 protected:
  // Adapter 0's first channel is the one OpenMpsse(0) opens, and faults are injected through it.
  SimulatedChannel& ChannelA() { return backend_->Adapter(0).Channel(0); }

  // The count covers every listed channel: 2 for the plugged adapter and 0 once it is unplugged.
  std::uint32_t DeviceCount() {
    std::uint32_t count = 0;
    EXPECT_EQ(d2xx::CreateDeviceInfoList(&count), d2xx::kOk);
    return count;
  }

  // Returns the driver status, so a test can check for failures.
  static d2xx::Status WriteStatus(d2xx::Handle handle, const Bytes& bytes) {
    std::uint32_t written = 0;
    return d2xx::Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written);
  }
};

TEST_F(FaultsTest, FailingWritesAndReadsReturnTheGivenStatusForTheGivenCount) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  // The next two writes fail with the given status and later writes succeed.
  ChannelA().FailWrites(d2xx::kIoError, 2);
  EXPECT_EQ(WriteStatus(a, {0xAB}), d2xx::kIoError);
  EXPECT_EQ(WriteStatus(a, {0xAB}), d2xx::kIoError);
  EXPECT_EQ(WriteStatus(a, {0xAB}), d2xx::kOk);
  // The third argument lets one write pass before the failing one.
  ChannelA().FailWrites(d2xx::kFailedToWriteDevice, 1, 1);  // the second write from now fails
  EXPECT_EQ(WriteStatus(a, {0x85}), d2xx::kOk);
  EXPECT_EQ(WriteStatus(a, {0x85}), d2xx::kFailedToWriteDevice);
  EXPECT_EQ(WriteStatus(a, {0x85}), d2xx::kOk);

  // Read failures stay in place until they are reset with kOk.
  ChannelA().FailReads(d2xx::kOtherError);
  std::uint8_t byte = 0;
  std::uint32_t got = 0;
  EXPECT_EQ(d2xx::Read(a, &byte, 1, &got), d2xx::kOtherError);
  EXPECT_EQ(d2xx::Read(a, &byte, 1, &got), d2xx::kOtherError) << "until cleared";
  ChannelA().FailReads(d2xx::kOk);
  // Only the one accepted 0xAB write produced the bad-opcode answer 0xFA 0xAB. The failed writes
  // produced nothing, and 0x85 gives no answer.
  EXPECT_EQ(Receive(a, 2), (Bytes{0xFA, 0xAB}));
}

TEST_F(FaultsTest, LostAnswerEndsTheReadShortAtTheTimeOut) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  // With 50 ms time-outs, a missing answer ends the read empty instead of blocking.
  ASSERT_EQ(d2xx::SetTimeouts(a, 50, 50), d2xx::kOk);
  ChannelA().DropAnswers(1);
  Send(a, ReadRegisterBlock(0x08));
  EXPECT_TRUE(Receive(a, 6).empty());
  Send(a, ReadRegisterBlock(0x08));
  EXPECT_EQ(Receive(a, 6).size(), 6u) << "only one answer was lost";
}

TEST_F(FaultsTest, EngineThatIgnoresUnknownOpcodesAnswersNothing) {
  Start("[adapter]\n[channel A]\nchip = taliq\nno_sync_answer = yes\n");
  const d2xx::Handle a = OpenMpsse(0);
  ASSERT_EQ(d2xx::SetTimeouts(a, 50, 50), d2xx::kOk);
  // 0x84 turns on loop-back, and 0xAB is an unknown opcode that this engine ignores.
  Send(a, {0x84, 0xAB});
  EXPECT_TRUE(Receive(a, 2).empty());
  ChannelA().SetSyncAnswer(true);
  Send(a, {0xAB});
  EXPECT_EQ(Receive(a, 2), (Bytes{0xFA, 0xAB}));
}

TEST_F(FaultsTest, SilentChipReadsAsAllOnes) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  // A silent chip leaves the data input high, so the decoded register reads as all ones.
  ChannelA().SetChipSilent(true);
  Send(a, ReadRegisterBlock(0x08));
  EXPECT_EQ(RegisterFromAnswer(Receive(a, 6)), 0xFFFFFFFFu);
}

TEST_F(FaultsTest, UnplugEndsHandlesWakesWaitingReadersAndReplugPowersUpAfresh) {
  Start();
  const d2xx::Handle a = OpenMpsse(0);
  ASSERT_EQ(d2xx::SetTimeouts(a, 0, 0), d2xx::kOk);  // wait without limit
  // Reading the whole answer empties the queue, so the read below has nothing to return and waits.
  Send(a, WriteByteBlock(0x1C, 0x5A));
  Receive(a, 4);
  auto waiting = std::async(std::launch::async, [a] {
    std::uint8_t byte = 0;
    std::uint32_t got = 0;
    return d2xx::Read(a, &byte, 1, &got);
  });
  backend_->Adapter(0).Unplug();
  // The two-second bound stops the test instead of hanging if the unplug fails to wake the reader.
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), d2xx::kIoError);
  EXPECT_EQ(WriteStatus(a, {0x81}), d2xx::kIoError);
  EXPECT_EQ(DeviceCount(), 0u);

  backend_->Adapter(0).Replug();
  EXPECT_EQ(DeviceCount(), 2u);
  EXPECT_EQ(WriteStatus(a, {0x81}), d2xx::kIoError) << "an old handle stays dead";
  EXPECT_EQ(d2xx::Close(a), d2xx::kOk);
  const d2xx::Handle again = OpenMpsse(0);
  Send(again, ReadRegisterBlock(0x1C));
  // 0x5A was written to 0x1C before the unplug, and power-up reloads the register to zero.
  EXPECT_EQ(RegisterFromAnswer(Receive(again, 6)) & 0xFF, 0x00u) << "registers reloaded at power-up";
}

TEST_F(FaultsTest, ScenarioUnplugsAndReplugsOnSchedule) {
  Start("[adapter]\nunplug_at = 1.0\nreplug_after = 2.0\n");
  EXPECT_EQ(DeviceCount(), 2u);
  clock_.Advance(1.5);
  // The unplug at 1.0 s and the replug at 3.0 s show up on the simulator's side, so the list is
  // polled.
  EXPECT_TRUE(Eventually([&] { return DeviceCount() == 0; }));
  clock_.Advance(2.0);
  EXPECT_TRUE(Eventually([&] { return DeviceCount() == 2; }));
}

TEST_F(FaultsTest, ScenarioPullsTheAdapterAgainAndAgain) {
  Start("[adapter]\nunplug_every = 2\nunplug_for = 0.5\n");
  // Seconds after the start, and whether the adapter is listed then.
  const std::pair<double, bool> expected[] = {{1.0, true}, {2.2, false}, {2.7, true}, {4.1, false}, {4.6, true}};
  double now = 0.0;
  for (const auto& [at, listed] : expected) {
    clock_.Advance(at - now);
    now = at;
    EXPECT_TRUE(Eventually([&] { return (DeviceCount() == 2u) == listed; })) << "at " << at << " s";
  }
  // The channel reopens after each replug with its chip powered up afresh.
  const d2xx::Handle again = OpenMpsse(0);
  Send(again, ReadRegisterBlock(0x08));
  EXPECT_NE(RegisterFromAnswer(Receive(again, 6)), 0xFFFFFFFFu);
}

TEST_F(FaultsTest, ScenarioFaultsComeAndGoAtTheirTimes) {
  Start("[adapter]\n[channel A]\nchip = taliq\n"
        "fail_write = 3\nfail_write_at = 1\nfail_write_for = 1\n"
        "fail_read_at = 3\nfail_read_for = 1\n"
        "drop_answers_at = 5\ndrop_answers_for = 1\n"
        "silent_chip_at = 7\n");
  const d2xx::Handle a = OpenMpsse(0);
  ASSERT_EQ(d2xx::SetTimeouts(a, 50, 50), d2xx::kOk);
  // One register read; what became of it.
  auto probe = [&]() -> std::string {
    EXPECT_EQ(d2xx::Purge(a, d2xx::kPurgeRx), d2xx::kOk);
    if (const d2xx::Status status = WriteStatus(a, ReadRegisterBlock(0x08)); status != d2xx::kOk) {
      return "write fails with " + std::to_string(status);
    }
    Bytes answer(6);
    std::uint32_t got = 0;
    if (const d2xx::Status status = d2xx::Read(a, answer.data(), 6, &got); status != d2xx::kOk) {
      return "read fails with " + std::to_string(status);
    }
    // A short read after the 50 ms time-out means the answer was dropped.
    if (got < answer.size()) return "answer lost";
    return RegisterFromAnswer(answer) == 0xFFFFFFFF ? "nobody answers" : "answered";
  };
  // Each probe lands in the middle of a window. Writes fail from 1 to 2 s, reads from 3 to 4 s and
  // answers drop from 5 to 6 s. The chip stays silent from 7 s on with no end.
  const std::pair<double, std::string> expected[] = {
      {0.5, "answered"},          {1.5, "write fails with 3"}, {2.5, "answered"},
      {3.5, "read fails with 4"}, {4.5, "answered"},           {5.5, "answer lost"},
      {6.5, "answered"},          {7.5, "nobody answers"},     {100.0, "nobody answers"},
  };
  double now = 0.0;
  for (const auto& [at, outcome] : expected) {
    clock_.Advance(at - now);
    now = at;
    EXPECT_EQ(probe(), outcome) << at << " s after the start";
  }
}

TEST_F(FaultsTest, HandlesFollowTheDriverRules) {
  Start();
  const d2xx::Handle a = Open(0);
  d2xx::Handle second = nullptr;
  EXPECT_EQ(d2xx::OpenByIndex(0, &second), d2xx::kDeviceNotOpened) << "a channel opens once";
  EXPECT_EQ(d2xx::Close(a), d2xx::kOk);
  EXPECT_EQ(d2xx::Close(a), d2xx::kInvalidHandle);
  std::uint32_t queued = 0;
  EXPECT_EQ(d2xx::GetQueueStatus(a, &queued), d2xx::kInvalidHandle);
  EXPECT_EQ(d2xx::Purge(nullptr, d2xx::kPurgeRx), d2xx::kInvalidHandle);
}

TEST_F(FaultsTest, BusTraceWritesEveryTransferAsAHexLine) {
  const auto path = std::filesystem::temp_directory_path() / "sarnix-trace-test.txt";
  std::filesystem::remove(path);
  // The trace path is read at Start, so the variable is removed right afterwards and later starts
  // in this process do not trace.
  setenv("SARNIX_SIM_TRACE", path.c_str(), 1);
  Start();
  unsetenv("SARNIX_SIM_TRACE");
  const d2xx::Handle a = OpenMpsse(0);
  Send(a, {0x82, 0x00, 0xFF, 0xAB});
  Receive(a, 2);
  const d2xx::Handle b = Open(1);
  Send(b, {0x0A});

  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // Each transfer gives one line: the channel letter, W or R, then the bytes in hex, including the
  // write on channel B.
  EXPECT_EQ(lines, (std::vector<std::string>{"A W 82 00 FF AB", "A R FA AB", "B W 0A"}));
  // The tap keeps the same transfers in memory, selected by channel and direction.
  EXPECT_EQ(backend_->Tap().Entries('A', 'R').at(0).bytes, (Bytes{0xFA, 0xAB}));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace sim::testing

// Recordings that survive the adapter being pulled and plugged in again, with every layer real:
// emulated adapter, bridges, device model, adapter discovery and the acquisition engine.
// Labelled "long": scripts/test -L long. SARNIX_SOAK_SECONDS sets how long the accounting soak
// records in all (default 480 s, about ten minutes with the plugging; an hour by hand: 3600).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/device/adapter_discovery.h"
#include "tests/support/emulated_device.h"
#include "tests/support/test_support.h"
#include "vosklib/mpsse_block.h"
#include "voskswlib/bitbang_stream.h"

namespace {

using test_support::RunUntil;
using Records = std::vector<_STRUCT_ROHWERTE>;

// The registers of one channel-A sample, read as one list, and of one channel-B sample, read one
// by one, in the order of the device model's read-out.
constexpr std::array<std::uint8_t, 7> kChannel0Registers = {0x00, 0x04, 0x14, 0x18, 0x24, 0x28, 0x30};
constexpr std::array<std::uint8_t, 7> kChannel1Registers = {0x04, 0x14, 0x18, 0x24, 0x28, 0x30, 0x0C};
constexpr std::size_t kChannel0AnswerSize = 4 * kChannel0Registers.size() + 2;
constexpr int kStreamCapacity = 100000;

_STRUCT_ROHWERTE Record(int channel, const MeasurementRegisters& registers) {
  _STRUCT_ROHWERTE record{};  // as the engine's batch buffer: what the read-out leaves alone is zero
  DecodeSample(channel, registers, record);
  return record;
}

// Channel A's samples: every answer of a measurement list read.
Records ChannelASamples(const std::vector<sim::TraceEntry>& entries) {
  Records samples;
  for (const sim::TraceEntry& entry : entries) {
    if (entry.channel != 'A' || entry.direction != 'R' || entry.bytes.size() != kChannel0AnswerSize) continue;
    std::array<std::uint32_t, kChannel0Registers.size()> v{};
    mpsse::DecodeRegisterValues(entry.bytes, v);
    samples.push_back(Record(0, {.Mval = v[0], .Cnt = v[1], .CntrlG = v[2], .CntrlO = v[3], .Adc = v[4],
                                 .Cadc = v[5], .Vel2 = v[6]}));
  }
  return samples;
}

// Channel B's samples: every run of the seven register reads, each answered in full. A read is
// the RD0 word's pin pattern and then the samples read back until the next RD0 word.
Records ChannelBSamples(const std::vector<sim::TraceEntry>& entries) {
  std::map<std::vector<std::uint8_t>, std::uint8_t> rd0Patterns;
  for (int reg = 0; reg < 256; reg += 4) {
    const auto pattern = bitbang::EncodeWord(bridge::MakeWord(bridge::WordType::Rd0, bridge::kNoHardwareAddress,
                                                              static_cast<std::uint8_t>(reg)));
    rd0Patterns[{pattern.begin(), pattern.end()}] = static_cast<std::uint8_t>(reg);
  }
  struct Read {
    std::uint8_t reg;
    std::vector<std::uint8_t> pinSamples;
  };
  std::vector<Read> reads;
  for (const sim::TraceEntry& entry : entries) {
    if (entry.channel != 'B') continue;
    if (entry.direction == 'W') {
      if (const auto rd0 = rd0Patterns.find(entry.bytes); rd0 != rd0Patterns.end()) reads.push_back({rd0->second, {}});
    } else if (!reads.empty()) {
      reads.back().pinSamples.insert(reads.back().pinSamples.end(), entry.bytes.begin(), entry.bytes.end());
    }
  }
  Records samples;
  for (std::size_t first = 0; first + kChannel1Registers.size() <= reads.size(); ++first) {
    std::array<std::uint32_t, kChannel1Registers.size()> v{};
    std::size_t k = 0;
    for (; k < v.size(); ++k) {
      const Read& read = reads[first + k];
      const auto value = bitbang::DecodeRegisterAnswer(read.pinSamples);
      if (read.reg != kChannel1Registers[k] || !value) break;
      v[k] = *value;
    }
    if (k < v.size()) continue;
    samples.push_back(Record(1, {.Cnt = v[0], .CntrlG = v[1], .CntrlO = v[2], .Adc = v[3], .Cadc = v[4],
                                 .Vel2 = v[5], .Cfg1 = v[6]}));
    first += v.size() - 1;
  }
  return samples;
}

// Whether the stream file holds exactly the samples the bus carried, in their order: none lost,
// none added, repeated or zeroed (the newest ones, where the ring is full), each stamped no earlier
// than the one before.
testing::AssertionResult HoldsEverySample(CStreamRingFile& stream, const Records& onBus) {
  const int count = stream.GetRecordCount();
  Records records(static_cast<std::size_t>(count));
  if (count > 0 && !stream.ReadAt(0, records.data(), count, stream.GetWritePosition(), false)) {
    return testing::AssertionFailure() << "the stream file cannot be read";
  }
  const std::size_t kept = std::min<std::size_t>(onBus.size(), kStreamCapacity);
  if (records.size() != kept) {
    return testing::AssertionFailure() << count << " records in the file, " << onBus.size() << " samples on the bus";
  }
  const std::size_t offset = onBus.size() - kept;
  for (std::size_t i = 0; i < kept; ++i) {
    if (i > 0 && records[i].TimeStamp < records[i - 1].TimeStamp) {
      return testing::AssertionFailure() << "record " << i << " of " << kept << " is stamped before the one before";
    }
    _STRUCT_ROHWERTE read = records[i];
    read.TimeStamp = 0;  // the bus carries no time
    if (std::memcmp(&read, &onBus[offset + i], sizeof read) != 0) {
      return testing::AssertionFailure() << "record " << i << " of " << kept << " is not the sample the bus carried";
    }
  }
  return testing::AssertionSuccess();
}

// The monitor's recording set-up around the emulated adapter: discovery opens the adapter and the
// chips are identified, as the view does, and the document records both channels.
class MonitorRecording : public testing::Test {
 protected:
  // The emulated adapters of `scenario` (empty: the default SARNIXD) and the monitor's set-up
  // around them, measuring.
  void Start(const std::string& scenario = {}) {
    test_support::StartEmulatedDevice(scenario, backend_, model_, test_support::DeviceList::Leave);
    ASSERT_TRUE(model_);
    backend_->Tap().SetRecording(true);
    settings_.StreamDirectory = folder_.path().toStdString();
    settings_.MaxSampleCount = kStreamCapacity;
    document_ = std::make_unique<CTalqDoc>(*model_, streams_, settings_, state_);
    ASSERT_TRUE(document_->CreateMessageWindow());

    // What the view does after each opening or removal: identify the chips, restart sampling.
    AdapterDiscovery::Hooks hooks;
    hooks.deviceStatusChanged = [this] {
      for (int channel : {0, 1}) {
        state_.ChipType[channel] = model_->IsDeviceOpen(channel) ? model_->GetChipType(channel) : 0;
      }
      document_->GetMessageWindow()->Send(msg::kDeviceStatusChanged);
    };
    discovery_ = std::make_unique<AdapterDiscovery>(*model_, appLock_, currentAdapter_, state_, settings_, hooks);
    QObject::connect(&scanTimer_, &QTimer::timeout, [this] { discovery_->StartDeviceScan(); });
    scanTimer_.start(200);  // the view's one-second scan, faster here
    state_.MeasurementActive = 1;
  }

  void TearDown() override {
    scanTimer_.stop();
    if (!document_) return;
    state_.MeasurementActive = 0;
    document_->GetMessageWindow()->Send(msg::kDeviceStatusChanged);
    document_.reset();
    discovery_.reset();
    test_support::StopEmulatedDevice(model_);
  }

  bool Identified() const { return model_->IsDeviceOpen(0) && model_->IsDeviceOpen(1) && state_.ChipType[0] != 0; }

  // Waits until discovery has opened the adapter and the document samples; presses START when
  // the document does not sample on its own.
  testing::AssertionResult WaitUntilRecording() {
    if (!RunUntil([&] { return Identified() && state_.ChipType[1] != 0; })) {
      return testing::AssertionFailure() << "the adapter was not opened and identified";
    }
    if (!document_->IsSampling()) {
      state_.MeasurementActive = 1;
      document_->GetMessageWindow()->Send(msg::kDeviceStatusChanged);
    }
    return testing::AssertionSuccess();
  }

  // Pulls the plug and waits until discovery has closed the adapter and the document stopped.
  testing::AssertionResult Unplug() {
    backend_->Adapter(0).Unplug();
    return WaitForUnplug(20000);
  }

  // Waits until discovery has noticed the adapter gone and the document has stopped.
  testing::AssertionResult WaitForUnplug(int milliseconds) {
    if (!RunUntil(
            [&] {
              return !model_->IsDeviceOpen(0) && !model_->IsDeviceOpen(1) && state_.ChipType[0] == 0 &&
                     !document_->IsSampling();
            },
            milliseconds)) {
      return testing::AssertionFailure() << "the unplug was not noticed";
    }
    return testing::AssertionSuccess();
  }

  std::shared_ptr<sim::SimulatedBackend> backend_;
  std::unique_ptr<CTalqModell> model_;
  QTemporaryDir folder_;
  CStreamRingFile streams_[2];
  SettingsBlock settings_ = DefaultSettings();
  AcquisitionState state_;
  std::recursive_mutex appLock_;
  d2xx::DeviceInfoRecord currentAdapter_{};
  std::unique_ptr<CTalqDoc> document_;
  std::unique_ptr<AdapterDiscovery> discovery_;
  QTimer scanTimer_;
};

TEST_F(MonitorRecording, RecordingResumesAfterEachUnplugAndReplug) {
  Start();
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    // Discovery opens the adapter and the chips are identified; sampling starts on fresh files.
    ASSERT_TRUE(WaitUntilRecording());
    ASSERT_TRUE(RunUntil([&] { return streams_[0].GetRecordCount() >= 50 && streams_[1].GetRecordCount() >= 2; }));
    ASSERT_TRUE(Unplug());
    EXPECT_GE(streams_[0].GetRecordCount(), 50) << "the recording stays until measuring starts again";
    backend_->Adapter(0).Replug();
  }
}

double SoakSeconds() {
  const char* text = std::getenv("SARNIX_SOAK_SECONDS");
  const double seconds = text != nullptr ? std::atof(text) : 480.0;
  return seconds > 0.0 ? seconds : 480.0;
}

// The scenario pulls the adapter again and again, at whatever point of the workers' reads the
// moment falls on; after each unplug the files are held against the bus: every sample the chips
// answered is in its channel's file, in order, exactly once, and nothing else is. Measuring is
// switched off while the files are checked and on again for the next recording.
TEST_F(MonitorRecording, EverySampleIsKeptThroughAHundredUnplugs) {
  constexpr int kCycles = 100;
  constexpr double kUnpluggedSeconds = 1.0;
  const double period = SoakSeconds() / kCycles + kUnpluggedSeconds;
  Start("[adapter]\nunplug_every = " + std::to_string(period) + "\nunplug_for = " + std::to_string(kUnpluggedSeconds) +
        "\n");
  const int periodMs = static_cast<int>(period * 1000);
  long long kept[2] = {};
  int unplugs = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(WaitUntilRecording());
    ASSERT_TRUE(WaitForUnplug(2 * periodMs + 20000));
    state_.MeasurementActive = 0;  // the replug must not start the next recording before the check
    ++unplugs;

    const Records onBus[2] = {ChannelASamples(backend_->Tap().Entries()), ChannelBSamples(backend_->Tap().Entries())};
    for (int channel : {0, 1}) {
      // A worker may still append what it read before the plug was pulled.
      RunUntil([&] { return static_cast<bool>(HoldsEverySample(streams_[channel], onBus[channel])); }, 5000);
      EXPECT_TRUE(HoldsEverySample(streams_[channel], onBus[channel])) << "channel " << channel;
      EXPECT_GT(onBus[channel].size(), 0u) << "channel " << channel;
      kept[channel] += static_cast<long long>(onBus[channel].size());
    }
    if (HasFailure()) break;
    backend_->Tap().Clear();
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "soak: " << unplugs << " unplugs in " << elapsed << " s; samples kept and accounted for: channel A "
            << kept[0] << ", channel B " << kept[1] << "\n";
}

}  // namespace

// What sampling costs the program against the emulated adapter.
//
// Channel B's answer: a register read through the software-SPI bridge with the driver layer's
// wait for the pin samples, against the same read where that wait spins on the queue status (as
// the bridge once did), in alternating rounds: the latency shows that the answer is taken as soon
// as it is complete, the processor time what the spinning cost.
//
// The acquisition engine: the document samples at 100 ms on Qt's event loop for a few seconds,
// on channel A alone and on both channels. The processor time the emulated adapter spends inside
// its driver calls is counted apart, so the figures give the program's own share per sample and
// the whole process's share of one core. Channel A's share is set against the engine's hand-offs
// alone, run right after it: the same threads woken the same way, with no work in them. The meter's own clock reads (system calls that cost over a
// microsecond each on a virtual machine) are measured beforehand and taken out of both shares.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/device/talq_modell.h"
#include "SarnixApp/platform/auto_reset_event.h"
#include "SarnixApp/platform/window_messages.h"
#include "SarnixApp/platform/window_timers.h"
#include "bench/side_by_side.h"
#include "platform/d2xx/backend_select.h"
#include "simulator/scenario.h"
#include "simulator/simulated_backend.h"
#include "voskswlib/vosksw.h"

namespace {

using namespace std::chrono_literals;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Processor time of all threads inside the emulated adapter's driver calls, how many calls were
// metered, and how the adapter's ports wait for received bytes.
struct AdapterMeter {
  std::atomic<double> cpuSeconds{0};
  std::atomic<long> calls{0};
  std::atomic<bool> spinForQueue{false};
};

// What metering one call costs: the two clock reads, of which the part between them counts as the
// adapter's time and the rest as the caller's.
struct MeterCost {
  double inside = 0;
  double outside = 0;
};

MeterCost MeasureMeterCost() {
  constexpr int kCalls = 20000;
  double inside = 0;
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < kCalls; ++i) {
    const double callStart = ThreadCpuSeconds();
    inside += ThreadCpuSeconds() - callStart;
  }
  const double whole = ThreadCpuSeconds() - start;
  return {inside / kCalls, (whole - inside) / kCalls};
}

// Passes every call to the emulated port, adding the calling thread's processor time to the meter.
class MeteredPort : public d2xx::Port {
 public:
  MeteredPort(std::unique_ptr<d2xx::Port> port, AdapterMeter& meter) : port_(std::move(port)), meter_(meter) {}

  d2xx::Status Close() override { return Metered([&] { return port_->Close(); }); }
  d2xx::Status ResetDevice() override { return Metered([&] { return port_->ResetDevice(); }); }
  d2xx::Status Purge(std::uint32_t mask) override { return Metered([&] { return port_->Purge(mask); }); }
  d2xx::Status SetLatencyTimer(std::uint8_t ms) override { return Metered([&] { return port_->SetLatencyTimer(ms); }); }
  d2xx::Status SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
    return Metered([&] { return port_->SetTimeouts(readMs, writeMs); });
  }
  d2xx::Status SetUsbParameters(std::uint32_t in, std::uint32_t out) override {
    return Metered([&] { return port_->SetUsbParameters(in, out); });
  }
  d2xx::Status SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) override {
    return Metered([&] { return port_->SetFlowControl(mode, xon, xoff); });
  }
  d2xx::Status SetBitMode(std::uint8_t mask, std::uint8_t mode) override {
    return Metered([&] { return port_->SetBitMode(mask, mode); });
  }
  d2xx::Status SetBaudRate(std::uint32_t rate) override { return Metered([&] { return port_->SetBaudRate(rate); }); }
  d2xx::Status Write(const std::uint8_t* data, std::uint32_t size, std::uint32_t& written) override {
    return Metered([&] { return port_->Write(data, size, written); });
  }
  d2xx::Status Read(std::uint8_t* data, std::uint32_t size, std::uint32_t& bytesRead) override {
    return Metered([&] { return port_->Read(data, size, bytesRead); });
  }
  d2xx::Status GetQueueStatus(std::uint32_t& rxBytes) override {
    return Metered([&] { return port_->GetQueueStatus(rxBytes); });
  }
  d2xx::Status WaitForQueue(std::uint32_t minBytes, std::chrono::microseconds timeout,
                            std::uint32_t& rxBytes) override {
    if (!meter_.spinForQueue) return Metered([&] { return port_->WaitForQueue(minBytes, timeout, rxBytes); });
    // Asks again and again, giving the core away in between: the queue status is the emulated
    // adapter's, the asking the program's.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const bool late = std::chrono::steady_clock::now() >= deadline;
      if (const d2xx::Status status = GetQueueStatus(rxBytes); status != d2xx::kOk) return status;
      if (rxBytes >= minBytes || late) return d2xx::kOk;
      std::this_thread::yield();
    }
  }

 private:
  template <typename Call>
  d2xx::Status Metered(Call&& call) {
    const double start = ThreadCpuSeconds();
    const d2xx::Status status = call();
    meter_.cpuSeconds += ThreadCpuSeconds() - start;
    ++meter_.calls;
    return status;
  }

  std::unique_ptr<d2xx::Port> port_;
  AdapterMeter& meter_;
};

class MeteredBackend : public d2xx::Backend {
 public:
  explicit MeteredBackend(AdapterMeter& meter) : meter_(meter) {}
  d2xx::Status EnumerateDevices(std::vector<d2xx::DeviceInfoRecord>& records) override {
    return adapter_.EnumerateDevices(records);
  }
  d2xx::Status Open(std::uint32_t index, std::unique_ptr<d2xx::Port>& port) override {
    std::unique_ptr<d2xx::Port> opened;
    const d2xx::Status status = adapter_.Open(index, opened);
    if (status == d2xx::kOk) port = std::make_unique<MeteredPort>(std::move(opened), meter_);
    return status;
  }

 private:
  sim::SimulatedBackend adapter_{sim::Scenario::Default()};
  AdapterMeter& meter_;
};

AdapterMeter& InstallMeteredAdapter() {
  static AdapterMeter meter;
  d2xx::InstallBackend(std::make_shared<MeteredBackend>(meter));
  return meter;
}

struct DestroyVosksw {
  void operator()(CVOSKsw* bridge) const { bridge->DestroyInstance(); }
};

constexpr std::uint8_t kStatusRegister = 0x08;
constexpr std::uint8_t kNoHwa = 255;
constexpr std::uint8_t kSoftwareSpiWait = 5;  // the program's pause count on channel B

void BM_ChannelBAnswerWaitAgainstSpin(benchmark::State& state) {
  AdapterMeter& meter = InstallMeteredAdapter();
  std::unique_ptr<CVOSKsw, DestroyVosksw> bridge(CVOSKsw_CreateInstance());
  _VOSKSW_DEVLIST list;
  if (bridge->CreateFTDIDeviceList(&list) != d2xx::kOk || bridge->OpenBySN("SX240001B", &list, 9600) != d2xx::kOk) {
    state.SkipWithError("the emulated adapter did not open");
    return;
  }
  double waitCpu = 0;
  double spinCpu = 0;
  auto read = [&](bool spin, double& cpu) {
    meter.spinForQueue = spin;
    std::uint32_t value = 0;
    const double start = ThreadCpuSeconds();
    const bool ok = bridge->ReadRegister32(kStatusRegister, value, kNoHwa, kSoftwareSpiWait) == d2xx::kOk;
    cpu += ThreadCpuSeconds() - start;
    return ok;
  };
  const bench::RoundTimes times = bench::RunSideBySide(
      state, [&] { return read(false, waitCpu); }, [&] { return read(true, spinCpu); });
  meter.spinForQueue = false;
  bridge->CloseDevice();
  bridge->DeleteFTDIDevicesList(&list);
  if (times.failed) return;
  const double reads = static_cast<double>(state.iterations());
  state.counters["wait_cpu_us"] = waitCpu / reads * 1e6;
  state.counters["spin_cpu_us"] = spinCpu / reads * 1e6;
  // Latency: the wait's read time against the spinning one's.
  const double wait = times.SubjectMedian();
  const double spin = times.BaselineMedian();
  bench::ReportFigure(state, wait * 1e6, spin * 1e6, wait / spin, "us per read", "ratio<=1.1");
}
BENCHMARK(BM_ChannelBAnswerWaitAgainstSpin)->UseRealTime()->MinTime(2.0);

// An event loop for one run; a run may create it anew after the last one has gone.
struct BenchApplication {
  int argc = 1;
  char name[18] = "bench_acquisition";
  char* argv[2] = {name, nullptr};
  QCoreApplication application{argc, argv};
};

// The engine as the program runs it, sampling for `seconds` at 100 ms.
struct EngineRun {
  double processCpu = 0;  // both without the meter's clock reads
  double adapterCpu = 0;
  double seconds = 0;
  int samples[2] = {};
  bool ok = false;
};

EngineRun RunEngine(bool bothChannels, std::chrono::milliseconds duration) {
  AdapterMeter& meter = InstallMeteredAdapter();
  const MeterCost meterCost = MeasureMeterCost();
  EngineRun run;
  BenchApplication bench;
  CTalqModell model;
  if (model.LoadBridgeLibraries() != d2xx::kOk || model.CreateDeviceList() != d2xx::kOk) return run;
  SettingsBlock settings = DefaultSettings();
  // A folder of its own: a program recording into the temporary folder keeps its stream files.
  const std::filesystem::path streamDirectory =
      std::filesystem::temp_directory_path() / ("sarnix-bench-engine-" + std::to_string(::getpid()));
  settings.StreamDirectory = streamDirectory.string();
  model.SetSPIParameters(settings.SPI_ClockDivisor, settings.SPI_WaitAfterRD0);
  model.OpenDevice("SX240001A");
  AcquisitionState state;
  state.ChipType[0] = model.GetChipType(0);
  if (bothChannels) state.ChipType[1] = model.GetChipType(1);
  if (state.ChipType[0] == 0 || (bothChannels && state.ChipType[1] == 0)) return run;
  std::filesystem::create_directories(streamDirectory);
  {
    CStreamRingFile streams[2];
    CTalqDoc document(model, streams, settings, state);
    document.CreateMessageWindow();
    state.MeasurementActive = 1;
    const double cpuStart = ProcessCpuSeconds();
    const double adapterStart = meter.cpuSeconds;
    const long callsStart = meter.calls;
    const auto start = std::chrono::steady_clock::now();
    document.GetMessageWindow()->Send(msg::kDeviceStatusChanged);
    QTimer::singleShot(duration, &bench.application, &QCoreApplication::quit);
    QCoreApplication::exec();
    state.MeasurementActive = 0;
    document.GetMessageWindow()->Send(msg::kDeviceStatusChanged);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto calls = static_cast<double>(meter.calls - callsStart);
    run.processCpu = ProcessCpuSeconds() - cpuStart - calls * (meterCost.inside + meterCost.outside);
    run.adapterCpu = meter.cpuSeconds - adapterStart - calls * meterCost.inside;
    for (int channel : {0, 1}) run.samples[channel] = streams[channel].GetRecordCount();
  }
  model.CloseDevices();
  model.DeleteDeviceList();
  std::error_code ignored;
  std::filesystem::remove_all(streamDirectory, ignored);
  run.ok = run.samples[0] > 0;
  return run;
}

constexpr auto kEngineRun = 5s;

// Processor time per sample of channel A's hand-offs without their work: the sampling timer on the
// event loop sets the worker's trigger and the value calculation's wake event; the worker pauses
// 2 ms before each of its ten samples (as the bridge waits for each answer), the calculation posts
// its news back to the event loop. No program that samples with these threads pays less here.
double HandOffsAloneCpuPerSample(std::chrono::milliseconds duration) {
  constexpr int kTimer = 256;
  constexpr int kBatch = 10;
  constexpr auto kPause = 2ms;
  BenchApplication bench;
  AutoResetEvent trigger;
  AutoResetEvent wake;
  AutoResetEvent stop;
  std::atomic<int> samples{0};
  MessageTarget window;
  window.On(msg::kNewFpgaValuesCalc, [](auto, auto) {});
  std::thread worker([&] {
    while (WaitForEither(stop, trigger) != 0) {
      for (int i = 0; i < kBatch; ++i) {
        std::this_thread::sleep_for(kPause);
        ++samples;
      }
    }
  });
  std::thread calculation([&] {
    while (WaitForEither(stop, wake) != 0) window.Post(msg::kNewFpgaValuesCalc);
  });
  WindowTimers timers(&window, [&](int) {
    trigger.Set();
    wake.Set();
  });
  const double cpuStart = ProcessCpuSeconds();
  timers.Set(kTimer, 100);
  QTimer::singleShot(duration, &bench.application, &QCoreApplication::quit);
  QCoreApplication::exec();
  timers.Kill(kTimer);
  const double cpu = ProcessCpuSeconds() - cpuStart;
  for (std::thread* thread : {&worker, &calculation}) {
    stop.Set();
    thread->join();
  }
  return samples > 0 ? cpu / samples * 1e6 : 0;
}

void BM_EngineChannelACpuPerSample(benchmark::State& state) {
  EngineRun run;
  double handOffsUs = 0;
  for (auto _ : state) {
    run = RunEngine(false, kEngineRun);
    handOffsUs = HandOffsAloneCpuPerSample(kEngineRun);
  }
  if (!run.ok || handOffsUs <= 0) return state.SkipWithError("the engine recorded nothing");
  const double samples = run.samples[0];
  state.counters["samples_per_s"] = samples / run.seconds;
  state.counters["adapter_us"] = run.adapterCpu / samples * 1e6;
  const double ownUs = (run.processCpu - run.adapterCpu) / samples * 1e6;
  bench::ReportFigure(state, ownUs, handOffsUs, ownUs / handOffsUs,
                      "us cpu per sample (hand-offs alone as baseline)", "value<=40");
}
BENCHMARK(BM_EngineChannelACpuPerSample)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_EngineBothChannelsShareOfACore(benchmark::State& state) {
  EngineRun run;
  for (auto _ : state) run = RunEngine(true, kEngineRun);
  if (!run.ok || run.samples[1] == 0) return state.SkipWithError("the engine recorded nothing");
  state.counters["samples_a_per_s"] = run.samples[0] / run.seconds;
  state.counters["samples_b_per_s"] = run.samples[1] / run.seconds;
  const double totalPercent = 100.0 * run.processCpu / run.seconds;
  const double adapterPercent = 100.0 * run.adapterCpu / run.seconds;
  state.counters["own_percent"] = totalPercent - adapterPercent;
  bench::ReportFigure(state, totalPercent, adapterPercent, adapterPercent / totalPercent,
                      "% of one core (adapter as baseline)", "value<=1.5");
}
BENCHMARK(BM_EngineBothChannelsShareOfACore)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

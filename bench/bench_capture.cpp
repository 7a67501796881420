// The fast capture's rate against what the bus can carry: samples per second achieved, against the
// samples per second of the same blocks run back to back at the SPI clock (the emulated bus's own
// busy time in the same rounds), at clock divisors 1, 2 and 5. And the capture through libftdi1 on
// the USB-level test bench (large bulk writes, reads of many packets) against the same capture with
// the emulated adapter straight behind the driver layer, alternating round by round.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SarnixApp/capture/capture_engine.h"
#include "SarnixApp/device/chip_registers.h"
#include "bench/side_by_side.h"
#include "platform/d2xx/backend_select.h"
#include "simulator/simulated_backend.h"
#include "tests/usb_bench/usb_bench.h"

namespace {

constexpr double kCaptureSeconds = 0.25;

// The default adapter with a chip that takes 15 MHz too (divisor 1; the default chip's limit is
// 12.5 MHz).
sim::Scenario FastChipScenario() {
  sim::Scenario scenario = sim::Scenario::Default();
  scenario.adapters.front().channelA.maxSpiClockHz = 20e6;
  return scenario;
}

struct Round {
  bool ok = false;
  double rate = 0.0;          // samples per second of the PC's clock
  double busLimitRate = 0.0;  // samples per second of the bus's busy time
};

// One capture of kCaptureSeconds on channel A of the emulated adapter `channel` belongs to,
// through whatever backend the driver layer has.
Round CaptureOnce(std::uint16_t divisor, sim::SimulatedChannel& channel) {
  Round round;
  CTalqModell model;
  model.SetSPIParameters(divisor, 22);
  if (model.LoadBridgeLibraries() != d2xx::kOk || model.CreateDeviceList() != d2xx::kOk ||
      model.OpenDevice("SX240001A") != d2xx::kOk) {
    return round;
  }
  const capture::BurstPlan plan = capture::BurstPlan::For(model.OpenDeviceType(), divisor, 22, 7);
  const auto path = std::filesystem::temp_directory_path() / ("bench_capture_" + std::to_string(::getpid()));
  capture::CaptureWriter file;
  if (!file.Create(path, {.passesPerBlock = plan.passesPerBlock, .passSeconds = plan.passSeconds})) return round;
  const double busyBefore = channel.BusBusySeconds();
  const std::atomic<bool> cancel{false};
  const capture::CaptureResult result = capture::CaptureEngine(model, plan).Run(kCaptureSeconds, file, cancel);
  const double busy = channel.BusBusySeconds() - busyBefore;
  std::filesystem::remove(path);
  if (!result.error.empty() || result.samples == 0 || busy <= 0.0 || model.GetChipType(0) == chip::kChipUnknown) {
    return round;
  }
  model.CloseDevices();
  return {true, result.samples / result.wallSeconds, result.samples / busy};
}

double Median(std::vector<double> values) { return bench::RoundTimes::Median(std::move(values)); }

void CaptureAgainstBusLimit(benchmark::State& state) {
  const auto divisor = static_cast<std::uint16_t>(state.range(0));
  auto backend = std::make_shared<sim::SimulatedBackend>(FastChipScenario());
  d2xx::InstallBackend(backend);
  std::vector<double> rates, limits;
  for (auto _ : state) {
    const Round round = CaptureOnce(divisor, backend->Adapter(0).Channel(0));
    if (!round.ok) {
      state.SkipWithError("a capture failed");
      break;
    }
    rates.push_back(round.rate);
    limits.push_back(round.busLimitRate);
  }
  d2xx::InstallBackend(nullptr);
  if (rates.empty()) return;
  const double rate = Median(rates), limit = Median(limits);
  bench::ReportFigure(state, rate, limit, rate / limit, "samples/s", "ratio>=0.8");
}
BENCHMARK(CaptureAgainstBusLimit)->Arg(1)->Arg(2)->Arg(5)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void CaptureLibftdiAgainstEmulatedDirect(benchmark::State& state) {
  constexpr std::uint16_t kDivisor = 2;
  std::vector<double> overUsb, direct;
  for (auto _ : state) {
    Round usb;
    {
      usb_bench::UsbBench bench;
      usb = CaptureOnce(kDivisor, bench.Emulator().Adapter(0).Channel(0));
    }
    auto backend = std::make_shared<sim::SimulatedBackend>(sim::Scenario::Default());
    d2xx::InstallBackend(backend);
    const Round straight = CaptureOnce(kDivisor, backend->Adapter(0).Channel(0));
    d2xx::InstallBackend(nullptr);
    if (!usb.ok || !straight.ok) {
      state.SkipWithError("a capture failed");
      break;
    }
    overUsb.push_back(usb.rate);
    direct.push_back(straight.rate);
  }
  if (overUsb.empty()) return;
  const double subject = Median(overUsb), baseline = Median(direct);
  bench::ReportFigure(state, subject, baseline, subject / baseline, "samples/s", "ratio>=0.8");
}
BENCHMARK(CaptureLibftdiAgainstEmulatedDirect)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// One channel-B sample (seven software-SPI register reads, each with its bit-mode switches, purge
// and receive-queue polling) through the libftdi1 backend on the USB-level test bench, against the
// same sample through the emulated adapter straight behind the driver layer: the ratio is what the
// USB path (libftdi's control requests, bulk packets and latency timer) costs the recording rate.
#include <benchmark/benchmark.h>

#include <memory>

#include "SarnixApp/device/talq_modell.h"
#include "platform/d2xx/backend_select.h"
#include "simulator/simulated_backend.h"
#include "tests/usb_bench/usb_bench.h"

namespace {

void ReadChannelBSamples(benchmark::State& state, CTalqModell& model) {
  if (model.LoadBridgeLibraries() != d2xx::kOk || model.CreateDeviceList() != d2xx::kOk ||
      model.OpenDevice("SX240001A") != d2xx::kOk) {
    state.SkipWithError("the adapter could not be opened");
    return;
  }
  for (auto _ : state) {
    _STRUCT_ROHWERTE record{};
    int count = 1;
    if (model.ReadSamples(1, &record, count) != d2xx::kOk) state.SkipWithError("a sample failed");
  }
  state.SetItemsProcessed(state.iterations());
  model.CloseDevices();
}

void ChannelBSampleEmulatedDriver(benchmark::State& state) {
  d2xx::InstallBackend(std::make_shared<sim::SimulatedBackend>(sim::Scenario::Default()));
  {
    CTalqModell model;
    ReadChannelBSamples(state, model);
  }
  d2xx::InstallBackend(nullptr);
}
BENCHMARK(ChannelBSampleEmulatedDriver)->Unit(benchmark::kMillisecond)->UseRealTime();

void ChannelBSampleLibftdiOverUsb(benchmark::State& state) {
  usb_bench::UsbBench bench;
  CTalqModell model;
  ReadChannelBSamples(state, model);
}
BENCHMARK(ChannelBSampleLibftdiOverUsb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

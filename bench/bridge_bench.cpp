// Cost of the acquisition's measurement read on channel A: host CPU to build the command block
// and decode the answer, and whole transfers per second against the emulated adapter, where the
// 2 ms pause after each write bounds the rate at 500 transfers per second.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d2xx/backend_select.h"
#include "simulator/scenario.h"
#include "simulator/simulated_backend.h"
#include "vosklib/mpsse_block.h"
#include "vosklib/vosk.h"

namespace {

// The seven registers of one measured-value sample, and the program's default read settings.
constexpr std::array<std::uint8_t, 7> kMeasurementRegisters{0x00, 0x04, 0x14, 0x18,
                                                            0x24, 0x28, 0x30};
constexpr std::uint8_t kNoHwa = 255;
constexpr std::uint8_t kWaitAfterRd0 = 22;
constexpr std::uint16_t kClockDivisor = 2;
constexpr double kPauseBoundTransfersPerSecond = 1000.0 / 2.0;

void BM_MeasurementReadHostCost(benchmark::State& state) {
  const auto wait = static_cast<unsigned>(state.range(0));
  std::vector<std::uint8_t> answer(4 * kMeasurementRegisters.size() + 2, 0x5A);
  std::array<std::uint32_t, kMeasurementRegisters.size()> values{};
  for (auto _ : state) {
    mpsse::CommandBlock block =
        mpsse::ReadBlock(kMeasurementRegisters, 1, mpsse::PassStart::Once, kNoHwa, wait, 0x08);
    benchmark::DoNotOptimize(block.bytes.data());
    mpsse::DecodeRegisterValues(answer, values);
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["block_bytes"] = static_cast<double>(
      mpsse::ReadBlock(kMeasurementRegisters, 1, mpsse::PassStart::Once, kNoHwa, wait, 0x08)
          .bytes.size());
}
BENCHMARK(BM_MeasurementReadHostCost)->Arg(0)->Arg(kWaitAfterRd0);

struct DestroyVosk {
  void operator()(CVOSK* vosk) const { vosk->DestroyInstance(); }
};

void BM_MeasurementReadTransfers(benchmark::State& state) {
  d2xx::InstallBackend(std::make_shared<sim::SimulatedBackend>(sim::Scenario::Default()));
  std::unique_ptr<CVOSK, DestroyVosk> vosk(CVOSK_CreateInstance());
  _VOSK_DEVLIST list;
  if (vosk->CreateFTDIDeviceList(&list) != 0 ||
      vosk->OpenBySN("SX240001A", &list, kClockDivisor, 0x08) != 0) {
    state.SkipWithError("the emulated adapter did not open");
    return;
  }
  std::array<std::uint32_t, kMeasurementRegisters.size()> values{};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (vosk->ReadListRegister(kMeasurementRegisters.data(), values.data(),
                               kMeasurementRegisters.size(), kNoHwa, kWaitAfterRd0) != 0) {
      state.SkipWithError("transfer failed");
      break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double perSecond = static_cast<double>(state.iterations()) / seconds;
  state.counters["transfers_per_s"] = perSecond;
  state.counters["of_pause_ceiling"] = perSecond / kPauseBoundTransfersPerSecond;
  vosk->CloseDevice();
  vosk->DeleteFTDIDevicesList(&list);
}
BENCHMARK(BM_MeasurementReadTransfers)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

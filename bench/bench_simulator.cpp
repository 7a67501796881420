// Cost of the emulated adapter per transfer: the MPSSE engine and the bit-bang engine run every
// clock edge at the pin level, so they must stay far below the bridges' own pauses (2 ms per
// MPSSE transfer, 8 ms per bit-banged byte write). Baseline in the same run: walking the same
// bits without a bus behind them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "simulator/bitbang_engine.h"
#include "simulator/mpsse_engine.h"
#include "simulator/scenario.h"
#include "simulator/spi_slave.h"
#include "simulator/taliq_chip.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The list read of the seven measurement registers as the MPSSE bridge sends it (wait 22).
Bytes MeasurementBlock() {
  auto word = [](Bytes& block, std::uint8_t first, std::uint8_t second) {
    block.insert(block.end(), {0x80, 0x06, 0xFB, 0x31, 0x01, 0x00, first, second, 0x80, 0x0E, 0xFB});
  };
  Bytes block = {0x82, 0x00, 0xFF};
  for (const std::uint8_t reg : {0x00, 0x04, 0x14, 0x18, 0x24, 0x28, 0x30}) {
    word(block, 0xC0, reg);
    for (int pause = 0; pause < 22; ++pause) block.insert(block.end(), {0x80, 0x0E, 0xFB});
    word(block, 0xE0, 0x00);
  }
  word(block, 0x00, 0x00);
  block.insert(block.end(), {0x82, 0x08, 0xFF});
  return block;
}

struct Bus {
  sim::TaliqChip chip{sim::TaliqChip::Variant::Taliq, sim::ChannelWith(sim::ChipKind::Taliq), sim::SteadyClock()};
  sim::BusClock clock;
  sim::SpiSlave slave{&chip, clock, sim::ChannelSetup{}.rd0FetchSeconds};
  Bus() { chip.PowerOn(); }
};

void MpsseMeasurementBlock(benchmark::State& state) {
  Bus bus;
  sim::MpsseEngine engine(bus.slave, bus.clock, 6, 12.5e6);
  engine.Reset();
  const Bytes block = MeasurementBlock();
  for (auto _ : state) benchmark::DoNotOptimize(engine.Execute(block.data(), block.size()));
}
BENCHMARK(MpsseMeasurementBlock);

void BitBangWordStreams(benchmark::State& state) {
  Bus bus;
  sim::BitBangEngine engine(bus.slave);
  engine.Enter(0xFB);
  Bytes streams;  // one register read: RD0, five pauses, read-continue, empty
  for (const std::uint16_t word : {0xC008, 0xE000, 0x0000}) {
    streams.push_back(0x00);
    for (int bit = 15; bit >= 0; --bit) {
      const std::uint8_t d = ((word >> bit) & 1) ? 0x02 : 0x00;
      streams.insert(streams.end(), {d, static_cast<std::uint8_t>(d | 1)});
    }
    streams.insert(streams.end(), {0x00, 0x08, 0x08});
    if (word == 0xC008) streams.insert(streams.end(), 5, 0x08);
  }
  std::vector<std::uint8_t> samples;
  for (auto _ : state) {
    samples.clear();
    for (const std::uint8_t byte : streams) samples.push_back(engine.Drive(byte));
    benchmark::DoNotOptimize(samples.data());
  }
}
BENCHMARK(BitBangWordStreams);

// Baseline: the same number of bits shifted through a register, no bus.
void BaselineBitWalk(benchmark::State& state) {
  const Bytes block = MeasurementBlock();
  for (auto _ : state) {
    std::uint32_t shift = 0;
    for (const std::uint8_t byte : block) {
      for (int bit = 7; bit >= 0; --bit) shift = (shift << 1) | ((byte >> bit) & 1u);
    }
    benchmark::DoNotOptimize(shift);
  }
}
BENCHMARK(BaselineBitWalk);

}  // namespace

BENCHMARK_MAIN();

// Conversion and export throughput. A whole export of a full ring through the export writer,
// against a bare loop that writes the same lines with the same formatting straight into a file
// with fprintf, measured in alternating rounds: for ".csv" and ".dat2", measured values and raw
// fields, and once for a ring of 1,000,000 records (what `sarnixctl record ... --export` writes
// after the longest recording). The records are what the emulated Taliq chip gives while its
// encoder turns, so the numbers have the widths of real ones.
#include <benchmark/benchmark.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/export_writer.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/device/raw_values.h"
#include "SarnixApp/scope/convert_record.h"
#include "SarnixApp/scope/value_catalogue.h"
#include "bench/side_by_side.h"
#include "simulator/scenario.h"
#include "simulator/taliq_chip.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 20000;
constexpr int kMillion = 1000000;
constexpr double kSampleSeconds = 0.01;  // channel 0 at 100 ms: ten samples per tick

// Samples of the emulated chip taken kSampleSeconds apart.
std::vector<_STRUCT_ROHWERTE> ChipRecords(int count) {
  double now = 0;
  sim::TaliqChip chip(sim::TaliqChip::Variant::Taliq, sim::ChannelWith(sim::ChipKind::Taliq), [&now] { return now; });
  chip.PowerOn();
  std::vector<_STRUCT_ROHWERTE> records(static_cast<std::size_t>(count));
  for (_STRUCT_ROHWERTE& record : records) {
    now += kSampleSeconds;
    const MeasurementRegisters registers{.Mval = chip.ReadRegister(0x00), .Cnt = chip.ReadRegister(0x04),
                                         .CntrlG = chip.ReadRegister(0x14), .CntrlO = chip.ReadRegister(0x18),
                                         .Adc = chip.ReadRegister(0x24), .Cadc = chip.ReadRegister(0x28),
                                         .Vel2 = chip.ReadRegister(0x30)};
    DecodeSample(0, registers, record);
  }
  return records;
}

const std::vector<_STRUCT_ROHWERTE>& Records() {
  static const std::vector<_STRUCT_ROHWERTE> records = ChipRecords(kRecords);
  return records;
}

const CDynamicArray<_STRUCT_WERTE_XY>& Catalogue() {
  static const CDynamicArray<_STRUCT_WERTE_XY> catalogue = BuildValueCatalogue();
  return catalogue;
}

void BM_ConvertRecord(benchmark::State& state) {
  const int channel = static_cast<int>(state.range(0));
  const std::vector<_STRUCT_ROHWERTE>& records = Records();
  std::vector<_STRUCT_WERTE_CALC> calc(records.size());
  for (auto _ : state) {
    ConvertRecord(channel, records[0], calc[0], nullptr);
    for (std::size_t i = 1; i < records.size(); ++i) {
      ConvertRecord(channel, records[i], calc[i], &calc[i - 1]);
    }
    benchmark::DoNotOptimize(calc.data());
    benchmark::ClobberMemory();
  }
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertRecord)->ArgName("channel")->Arg(0)->Arg(1);

// One raw line, the fields in catalogue order as the export formats them.
void PrintRawLine(std::FILE* file, const char* s, const _STRUCT_ROHWERTE& r) {
  auto u32 = [](std::int32_t word) { return static_cast<unsigned>(word); };
  auto s16 = [](std::uint16_t sample) {
    return static_cast<unsigned>(static_cast<std::int32_t>(static_cast<std::int16_t>(sample)));
  };
  std::fprintf(file,
               "%u%s0x%04X%s0x%08X%s0x%08X%s0x%08X%s0x%04X%s0x%08X%s0x%08X%s0x%08X%s%s0x%08X%s0x%08X%s0x%016" PRIX64
               "%s0x%016" PRIX64 "%s%s\r\n",
               0u, s, s16(r.SinAdc), s, u32(r.SinOffset), s, u32(r.SinGain), s, u32(r.SinCorrAdc), s, s16(r.CosAdc), s,
               u32(r.CosOffset), s, u32(r.CosGain), s, u32(r.CosCorrAdc), s, s, u32(r.Phase), s, u32(r.Vector), s,
               static_cast<std::uint64_t>(r.MeasValue), s, static_cast<std::uint64_t>(r.CountValue), s, s);
}

// The bare loop: the header and `lines` lines printed straight into a file, going round the
// records as the ring holds them. The measured values are converted beforehand, so the loop does
// nothing but format and write.
bool WriteBare(const fs::path& path, ExportType type, ExportFormat format, int lines,
               const std::vector<_STRUCT_ROHWERTE>& raws, const std::vector<_STRUCT_WERTE_CALC>& calcs) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const char* s = format == ExportFormat::Dat2 ? " " : ";";
  std::fprintf(file, "\"TimeStamp\"%s", s);
  for (const _STRUCT_WERTE_XY& entry : Catalogue()) std::fprintf(file, "\"%s\"%s", entry.Name.c_str(), s);
  std::fputs("\r\n", file);
  for (int line = 0; line < lines; ++line) {
    const std::size_t i = static_cast<std::size_t>(line) % raws.size();
    if (type == ExportType::RawData) {
      PrintRawLine(file, s, raws[i]);
      continue;
    }
    std::fprintf(file, "%u%s", 0u, s);
    for (const _STRUCT_WERTE_XY& entry : Catalogue()) {
      std::fprintf(file, entry.Format.c_str(), calcs[i].Value(entry.Index));
      std::fputs(s, file);
    }
    std::fputs("\r\n", file);
  }
  return std::fclose(file) == 0;
}

struct ExportFixture {
  fs::path directory = fs::temp_directory_path() / "sarnix-bench-export";
  CStreamRingFile ring;
  const std::vector<_STRUCT_ROHWERTE>& raws = Records();  // what the ring holds, over and over
  std::vector<_STRUCT_WERTE_CALC> calcs;
  bool ready = false;

  // A full ring of `count` records that has wrapped.
  explicit ExportFixture(int count) : calcs(raws.size()) {
    fs::create_directories(directory);
    ready = ring.Open(directory / "Talqstream1.dat", count);
    for (int appended = 0; ready && appended < count + kRecords / 2; appended += kRecords) {
      ready = ring.Append(raws.data(), std::min(kRecords, count));
    }
    for (std::size_t i = 0; i < raws.size(); ++i) ConvertRecord(0, raws[i], calcs[i], i == 0 ? nullptr : &calcs[i - 1]);
  }
  ~ExportFixture() {
    ring.Close();
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }
};

void RunExportAgainstBareLoop(benchmark::State& state, int records) {
  const auto format = static_cast<ExportFormat>(state.range(0));
  const auto type = static_cast<ExportType>(state.range(1));
  ExportFixture fixture(records);
  if (!fixture.ready) {
    state.SkipWithError("ring file not writable");
    return;
  }
  const ExportOptions options{.Channel = 0,
                              .Type = type,
                              .Format = format,
                              .Path = ExportFilePath(fixture.directory, format),
                              .Overwrite = true};
  const fs::path barePath = fixture.directory / "bare.txt";
  const bench::RoundTimes times = bench::RunSideBySide(
      state,
      [&] {
        CExportWriter writer(fixture.ring, Catalogue(), options);
        ExportStatus status = ExportStatus::Running;
        while (status == ExportStatus::Running) status = writer.Step();
        return status == ExportStatus::Completed;
      },
      [&] { return WriteBare(barePath, type, format, records, fixture.raws, fixture.calcs); });
  bench::ReportThroughput(state, times, records, "records/s", "ratio>=0.7");
}

void BM_ExportAgainstBareLoop(benchmark::State& state) { RunExportAgainstBareLoop(state, kRecords); }
BENCHMARK(BM_ExportAgainstBareLoop)
    ->ArgNames({"dat2", "raw"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->MinTime(3.0)  // enough rounds for a median on a busy machine
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ExportMillionAgainstBareLoop(benchmark::State& state) { RunExportAgainstBareLoop(state, kMillion); }
BENCHMARK(BM_ExportMillionAgainstBareLoop)
    ->ArgNames({"dat2", "raw"})
    ->Args({0, 0})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

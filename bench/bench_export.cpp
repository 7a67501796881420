// Conversion and export throughput. The export reads one record at a time from the ring file,
// converts it and formats a line; its rate is set against a bare loop that only formats the same
// fields into a buffer, measured in the same run (counter "of_bare_formatting").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/export_writer.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/scope/convert_record.h"
#include "SarnixApp/scope/value_catalogue.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 20000;

std::vector<_STRUCT_ROHWERTE> RandomRecords(int count) {
  std::mt19937_64 random(7);
  std::vector<_STRUCT_ROHWERTE> records(static_cast<std::size_t>(count));
  for (_STRUCT_ROHWERTE& record : records) {
    auto* words = reinterpret_cast<std::uint64_t*>(&record);
    for (std::size_t i = 0; i < sizeof record / sizeof *words; ++i) words[i] = random();
  }
  return records;
}

const std::vector<_STRUCT_ROHWERTE>& Records() {
  static const std::vector<_STRUCT_ROHWERTE> records = RandomRecords(kRecords);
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

// Records per second of the bare formatting loop, by export type, for the export's ratio.
std::map<std::int64_t, double> BareRate;

// Runs `pass` (over all kRecords records) once per iteration; reports and returns records per
// second of wall time.
template <typename Pass>
double RunPasses(benchmark::State& state, Pass&& pass) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) pass();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double rate = static_cast<double>(state.iterations()) * kRecords / seconds;
  state.counters["records_per_s"] = rate;
  return rate;
}

int AppendRawLine(char* line, std::size_t size, const _STRUCT_ROHWERTE& r) {
  auto u32 = [](std::int32_t word) { return static_cast<unsigned>(word); };
  auto s16 = [](std::uint16_t sample) {
    return static_cast<unsigned>(static_cast<std::int32_t>(static_cast<std::int16_t>(sample)));
  };
  return std::snprintf(line, size,
                       "%u;0x%04X;0x%08X;0x%08X;0x%08X;0x%04X;0x%08X;0x%08X;0x%08X;;0x%08X;"
                       "0x%08X;0x%016" PRIX64 ";0x%016" PRIX64 ";;\r\n",
                       0u, s16(r.SinAdc), u32(r.SinOffset), u32(r.SinGain), u32(r.SinCorrAdc),
                       s16(r.CosAdc), u32(r.CosOffset), u32(r.CosGain), u32(r.CosCorrAdc),
                       u32(r.Phase), u32(r.Vector), static_cast<std::uint64_t>(r.MeasValue),
                       static_cast<std::uint64_t>(r.CountValue));
}

// The fields of every line formatted with snprintf into one buffer: no ring file, no
// conversion, no file.
void BM_BareFormatting(benchmark::State& state) {
  const bool raw = state.range(0) == static_cast<int>(ExportType::RawData);
  const std::vector<_STRUCT_ROHWERTE>& records = Records();
  std::vector<_STRUCT_WERTE_CALC> calc(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    ConvertRecord(0, records[i], calc[i], i == 0 ? nullptr : &calc[i - 1]);
  }
  char line[512];
  BareRate[state.range(0)] = RunPasses(state, [&] {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (raw) {
        AppendRawLine(line, sizeof line, records[i]);
      } else {
        int used = std::snprintf(line, sizeof line, "%u;", 0u);
        for (const _STRUCT_WERTE_XY& entry : Catalogue()) {
          used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used),
                                entry.Format.c_str(), calc[i].Value(entry.Index));
          line[used++] = ';';
        }
        line[used++] = '\r';
        line[used++] = '\n';
      }
      benchmark::DoNotOptimize(line);
    }
  });
}
BENCHMARK(BM_BareFormatting)->ArgName("raw")->Arg(0)->Arg(1)->UseRealTime();

// A whole export of a full ring of kRecords records to a ".csv" file, step by step.
void BM_Export(benchmark::State& state) {
  const fs::path directory = fs::temp_directory_path() / "sarnix-bench-export";
  fs::create_directories(directory);
  CStreamRingFile ring;
  if (!ring.Open(directory / "Talqstream1.dat", kRecords) ||
      !ring.Append(Records().data(), kRecords)) {
    state.SkipWithError("ring file not writable");
    return;
  }
  const ExportOptions options{.Channel = 0,
                              .Type = static_cast<ExportType>(state.range(0)),
                              .Format = ExportFormat::Csv,
                              .Path = ExportFilePath(directory, ExportFormat::Csv),
                              .Overwrite = true};
  bool completed = true;
  const double rate = RunPasses(state, [&] {
    CExportWriter writer(ring, Catalogue(), options);
    ExportStatus status = ExportStatus::Running;
    while (status == ExportStatus::Running) status = writer.Step();
    completed = completed && status == ExportStatus::Completed;
  });
  if (!completed) state.SkipWithError("export did not complete");
  if (BareRate.contains(state.range(0))) {
    state.counters["of_bare_formatting"] = rate / BareRate[state.range(0)];
  }
  ring.Close();
  std::error_code ignored;
  fs::remove_all(directory, ignored);
}
BENCHMARK(BM_Export)->ArgName("raw")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

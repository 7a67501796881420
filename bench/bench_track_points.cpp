// Cost of turning newest records into track points, as the calculation worker does per batch:
// ConvertRecord over the batch, then GenerateTrackPoints with all eight tracks shown. Batches of
// 10 records (one channel-0 read) and 4800 (the largest screen). The conversion alone runs first
// as the baseline; the full rows report their records per second as a fraction of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <vector>

#include "SarnixApp/scope/convert_record.h"
#include "SarnixApp/scope/track_scaling.h"

namespace {

constexpr int kChannel = 0;

std::vector<_STRUCT_ROHWERTE> RawRecords(int count) {
  std::vector<_STRUCT_ROHWERTE> records(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    _STRUCT_ROHWERTE& r = records[static_cast<std::size_t>(i)];
    r.SinAdc = static_cast<std::uint16_t>(i * 37);
    r.CosAdc = static_cast<std::uint16_t>(i * 53);
    r.CountValue = 2147483600LL + i;  // crosses the 2^31 wrap
    r.MeasValue = i * 4;
    r.SinCorrAdc = i * 11;
    r.CosCorrAdc = -i * 13;
    r.Phase = i;
    r.Vector = i * 3;
  }
  return records;
}

// Eight shown tracks with ranges of their own, scaled for a 1000 × 600 plot.
ChannelTrackPoints ScaledTracks(OsziChannelSettings& settings, int graphMode) {
  settings.GraphMode = graphMode;
  settings.TimeBase = settings.XYDepth = 480;
  constexpr int kValues[] = {kSineAdc,   kCosineAdc, kSineCorrAdc, kCosineCorrAdc,
                             kAbsoluteXY, kPhase,     kCountValue,  kCountDifference};
  for (int t = 0; t < 8; ++t) {
    DatenspurSettings& track = settings.Tracks[graphMode][t];
    track.Show = 1;
    track.ValueX = kValues[t];
    track.ValueY = kValues[7 - t];
    track.MinX = track.MinY = -100.0 * (t + 1);
    track.MaxX = track.MaxY = 100.0 * (t + 1);
  }
  ChannelTrackPoints tracks{};
  ComputeTrackScaling(settings, {0.0f, 0.0f, 1000.0f, 600.0f}, tracks);
  return tracks;
}

void Convert(const std::vector<_STRUCT_ROHWERTE>& raw, std::vector<_STRUCT_WERTE_CALC>& calc,
             _STRUCT_WERTE_CALC& last) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    ConvertRecord(kChannel, raw[i], calc[i], i == 0 ? &last : &calc[i - 1]);
  }
  last = calc.back();
}

// Records per second of the conversion alone, by batch size, measured earlier in this run.
std::map<std::int64_t, double> ConvertRate;

template <typename Batch>
double RecordsPerSecond(benchmark::State& state, int batch, Batch&& runBatch) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) runBatch();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double rate = static_cast<double>(state.iterations()) * batch / seconds;
  state.counters["records_per_s"] = rate;
  return rate;
}

void BM_ConvertOnly(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  const auto raw = RawRecords(batch);
  std::vector<_STRUCT_WERTE_CALC> calc(raw.size());
  _STRUCT_WERTE_CALC last{};
  ConvertRate[batch] = RecordsPerSecond(state, batch, [&] {
    Convert(raw, calc, last);
    benchmark::DoNotOptimize(calc.data());
  });
}
BENCHMARK(BM_ConvertOnly)->ArgName("batch")->Arg(10)->Arg(4800)->UseRealTime();

void BM_ConvertAndTrackPoints(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  const auto raw = RawRecords(batch);
  std::vector<_STRUCT_WERTE_CALC> calc(raw.size());
  _STRUCT_WERTE_CALC last{};
  OsziChannelSettings settings;
  ChannelTrackPoints tracks = ScaledTracks(settings, static_cast<int>(state.range(1)));
  const double rate = RecordsPerSecond(state, batch, [&] {
    Convert(raw, calc, last);
    GenerateTrackPoints(calc.data(), batch, settings, tracks);
    benchmark::DoNotOptimize(tracks.data());
  });
  if (ConvertRate.count(batch)) state.counters["vs_convert_only"] = rate / ConvertRate[batch];
}
BENCHMARK(BM_ConvertAndTrackPoints)
    ->ArgNames({"batch", "xy"})
    ->ArgsProduct({{10, 4800}, {0, 1}})
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

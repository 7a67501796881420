// Scrolling back through a full recording: a ring of 1,000,000 records (the largest), the
// oscilloscope at its longest screen (4800 records, eight tracks, antialiased), the thumb dragged
// to places all over the ring. Each step reads and converts the window from the ring file, makes
// its track points and paints the picture, as the dialog does for every move of the thumb; in
// alternating rounds with painting the same picture again without reading. The target: a step
// within one frame at 60 Hz.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/scope/online_messung_calc.h"
#include "SarnixApp/scope/online_messung_grafik.h"
#include "bench/side_by_side.h"

namespace {

constexpr int kRingRecords = 1000000;
constexpr int kChannel = 0;
const QRect kPlot(0, 0, 1000, 600);

// An encoder turning steadily, with a little noise on its signals.
_STRUCT_ROHWERTE Record(int i, std::mt19937& random) {
  std::normal_distribution<double> noise(0.0, 40.0);
  const double angle = i * 0.013;
  _STRUCT_ROHWERTE r{};
  r.SinAdc = static_cast<std::uint16_t>(32768 + 20000 * std::sin(angle) + noise(random));
  r.CosAdc = static_cast<std::uint16_t>(32768 + 20000 * std::cos(angle) + noise(random));
  r.SinCorrAdc = static_cast<std::int32_t>(20000 * std::sin(angle) + noise(random));
  r.CosCorrAdc = static_cast<std::int32_t>(20000 * std::cos(angle) + noise(random));
  r.Phase = static_cast<std::int32_t>(std::remainder(angle, 2 * M_PI) / M_PI * 32767);
  r.Vector = static_cast<std::int32_t>(20000 + noise(random));
  r.CountValue = static_cast<std::int64_t>(angle / (2 * M_PI) * 4096);
  r.MeasValue = r.CountValue * 4;
  return r;
}

// The oscilloscope's view of one channel, read from a ring file through the value calculation,
// as the document gives it to the dialog.
class RingSource : public OsziViewSource {
 public:
  explicit RingSource(const std::filesystem::path& file) {
    if (!stream_.Open(file, kRingRecords)) return;
    std::mt19937 random(7);
    std::vector<_STRUCT_ROHWERTE> block(10000);
    for (int first = 0; first < kRingRecords; first += static_cast<int>(block.size())) {
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = Record(first + static_cast<int>(i), random);
      if (!stream_.Append(block.data(), static_cast<int>(block.size()))) return;
    }
    recordCount_ = stream_.GetRecordCount();
    writePosition_ = stream_.GetWritePosition();
    ShowTracks(block);
    calc_ = std::make_unique<COnlineMessungCalc>(kChannel, stream_, settings_, tracks_, [] { return kRingRecords; },
                                                 [] {});
    filled_ = true;
  }
  bool Filled() const { return filled_; }

  OsziChannelSettings& Settings() override { return settings_; }
  const CDynamicArray<_STRUCT_WERTE_XY>& Catalogue() const override { return catalogue_; }
  int RecordCount() const override { return recordCount_; }
  int WritePosition() const override { return writePosition_; }
  int MaxSampleCount() const override { return kRingRecords; }
  bool MeasurementActive() const override { return false; }
  bool ChipReady() const override { return true; }
  bool PacketsLost() const override { return false; }
  bool MakerMode() const override { return false; }
  void ComputeTrackScaling(const PlotRect& plot, bool frozen) override { calc_->ComputeTrackScaling(plot, frozen); }
  void CopyLiveTracks(ChannelTrackPoints& out) const override { calc_->CopyTrackPoints(out); }
  void LoadWindow(int first, ChannelTrackPoints& out) override {
    calc_->LoadOsziWindow(first, WritePosition(), RecordCount());
    calc_->CopyTrackPoints(out);
  }
  bool LoadSingle(int index) override { return calc_->LoadSingle(index, WritePosition()); }
  _STRUCT_WERTE_CALC CursorRecord() const override { return calc_->GetCursorRecord(); }

 private:
  // Eight tracks at the longest screen, each scaled to the range its value takes in `records`.
  void ShowTracks(const std::vector<_STRUCT_ROHWERTE>& records) {
    settings_.TimeBase = OsziChannelSettings::kMaxSamplesPerDiv;
    settings_.ShowLegend = 0;
    settings_.Antialias = 1;
    const std::array<int, OsziChannelSettings::kTrackCount> values = {
        kSineAdc, kCosineAdc, kSineCorrAdc, kCosineCorrAdc, kPhase, kVector, kMeasValue, kCountValue};
    std::vector<_STRUCT_WERTE_CALC> converted(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) ConvertRecord(kChannel, records[i], converted[i], nullptr);
    for (std::size_t t = 0; t < values.size(); ++t) {
      DatenspurSettings& track = settings_.Tracks[OsziChannelSettings::kTimeGraph][t];
      track.Show = 1;
      track.ValueX = values[t];
      track.MinX = track.MaxX = converted.front().Value(values[t]);
      for (const _STRUCT_WERTE_CALC& record : converted) {
        track.MinX = std::min(track.MinX, record.Value(values[t]) - 1);
        track.MaxX = std::max(track.MaxX, record.Value(values[t]) + 1);
      }
    }
  }

  CStreamRingFile stream_;
  int recordCount_ = 0;  // snapshots of the full ring
  int writePosition_ = 0;
  OsziChannelSettings settings_;
  CDynamicArray<_STRUCT_WERTE_XY> catalogue_ = BuildValueCatalogue();
  ChannelTrackPoints tracks_{};
  std::unique_ptr<COnlineMessungCalc> calc_;
  bool filled_ = false;
};

void BM_ScrollThroughAFullRing(benchmark::State& state) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("sarnix-bench-scroll-" + std::to_string(std::random_device{}()));
  RingSource source(file);
  if (!source.Filled()) {
    state.SkipWithError("could not write the ring file");
    return;
  }
  COnlineMessungGrafik picture(kChannel);
  picture.Update(&source, kPlot, false, false);
  QImage image(kPlot.size(), QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] {
    QPainter painter(&image);
    picture.Paint(painter);
    return true;
  };
  std::mt19937 random(11);
  std::uniform_int_distribution<int> place(0, picture.ScrollState().Maximum - picture.ScrollState().Page);
  const bench::RoundTimes times = bench::RunSideBySide(
      state, [&] { return picture.OnHScroll(COnlineMessungGrafik::ScrollCode::ThumbTrack, place(random)) && paint(); },
      paint);
  const double stepMs = times.SubjectMedian() * 1e3;
  const double paintMs = times.BaselineMedian() * 1e3;
  if (paintMs > 0) bench::ReportFigure(state, stepMs, paintMs, stepMs / paintMs, "ms per step (painting alone as baseline)", "value<=16.7");
}
BENCHMARK(BM_ScrollThroughAFullRing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

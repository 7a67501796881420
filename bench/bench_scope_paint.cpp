// Drawing one oscilloscope picture: eight tracks of 4800 points on a 1000 × 600 plot with 1-pixel
// pens, antialiased or not, with the accumulation image or without, painted by the oscilloscope's
// picture into an image. When the plotting libraries QCustomPlot and Qt Charts are installed
// (scripts/bench --peers), the same data is drawn by each into an image of the same size in the
// same run, and the ratios ours / theirs are printed after the times.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>

#include "SarnixApp/scope/online_messung_grafik.h"
#include "tests/scope/fake_oszi_source.h"

#ifdef SARNIX_BENCH_PEERS
#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QValueAxis>
#include <qcustomplot.h>
#endif

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr int kTracks = 8;
constexpr int kPoints = static_cast<int>(DatenspurPoints::kMaxPoints);

// Track t at point i, in plot pixels: sines of different frequency and phase over the plot above
// the strip, with a little ripple so that neighbouring points differ as measured values do.
QPointF TrackPoint(int t, int i) {
  const double x = static_cast<double>(i) * kWidth / kPoints;
  const double phase = 2 * std::numbers::pi * (i * (t + 1) / static_cast<double>(kPoints) + t / 8.0);
  const double y = (kHeight - 20) / 2.0 + (kHeight - 60) / 2.0 * std::sin(phase) * (0.5 + t / 16.0) +
                   3 * std::sin(i * 0.7 + t);
  return {x, y};
}

void FillSource(FakeOsziSource& source, bool antialias, bool accumulation) {
  source.settings.TimeBase = 480;
  source.settings.ShowLegend = 0;
  source.settings.Antialias = antialias ? 1 : 0;
  source.settings.AccuActive = accumulation ? 1 : 0;
  source.settings.AccuReset = 1;
  source.count = kPoints;
  for (int t = 0; t < kTracks; ++t) {
    source.HorizontalTrack(static_cast<std::size_t>(t), 0, 0, 0);
    DatenspurPoints& points = (*source.live)[static_cast<std::size_t>(t)];
    points.PointCount = kPoints;
    for (int i = 0; i < kPoints; ++i) {
      const QPointF p = TrackPoint(t, i);
      points.Points[static_cast<std::size_t>(i)] = {static_cast<float>(p.x()), static_cast<float>(p.y())};
    }
  }
}

QColor TrackColour(int t) {
  return COnlineMessungGrafik::TrackColour(OsziChannelSettings::kTrackColours[static_cast<std::size_t>(t)]);
}

void Ours(benchmark::State& state, bool antialias, bool accumulation) {
  FakeOsziSource source;
  FillSource(source, antialias, accumulation);
  COnlineMessungGrafik picture(0);
  picture.Update(&source, QRect(0, 0, kWidth, kHeight), false, false);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    picture.Paint(painter);
  }
}

#ifdef SARNIX_BENCH_PEERS

void CustomPlot(benchmark::State& state, bool antialias) {
  QCustomPlot plot;
  plot.resize(kWidth, kHeight);
  plot.setAntialiasedElements(antialias ? QCP::aeAll : QCP::aeNone);
  plot.setNotAntialiasedElements(antialias ? QCP::aeNone : QCP::aeAll);
  plot.setBackground(Qt::black);
  for (int t = 0; t < kTracks; ++t) {
    QVector<double> x(kPoints);
    QVector<double> y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      const QPointF p = TrackPoint(t, i);
      x[i] = p.x();
      y[i] = kHeight - p.y();
    }
    QCPGraph* graph = plot.addGraph();
    graph->setPen(QPen(TrackColour(t), 1));
    graph->setData(x, y, true);
  }
  plot.xAxis->setRange(0, kWidth);
  plot.yAxis->setRange(0, kHeight);
  plot.replot();
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QCPPainter painter(&image);
    plot.toPainter(&painter, kWidth, kHeight);
  }
}

void QtCharts(benchmark::State& state, bool antialias) {
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundBrush(Qt::black);
  auto* axisX = new QValueAxis;
  auto* axisY = new QValueAxis;
  axisX->setRange(0, kWidth);
  axisY->setRange(0, kHeight);
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  for (int t = 0; t < kTracks; ++t) {
    auto* series = new QLineSeries;
    QList<QPointF> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      const QPointF p = TrackPoint(t, i);
      points.append({p.x(), kHeight - p.y()});
    }
    series->replace(points);
    series->setPen(QPen(TrackColour(t), 1));
    chart->addSeries(series);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
  }
  QGraphicsScene scene;
  scene.addItem(chart);  // the scene owns the chart
  chart->resize(kWidth, kHeight);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    scene.render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
  }
}

#endif

// Collects the time of each run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& reporter, const std::string& ours, const std::string& theirs) {
  const auto a = reporter.times.find(ours);
  const auto b = reporter.times.find(theirs);
  if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
  std::printf("%-28s / %-24s = %.2f\n", ours.c_str(), theirs.c_str(), a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  for (bool antialias : {false, true}) {
    const std::string aa = antialias ? "antialias" : "aliased";
    for (bool accumulation : {false, true}) {
      benchmark::RegisterBenchmark(("Ours/" + aa + (accumulation ? "/accumulation" : "")).c_str(),
                                   [=](benchmark::State& state) { Ours(state, antialias, accumulation); })
          ->Unit(benchmark::kMillisecond);
    }
#ifdef SARNIX_BENCH_PEERS
    benchmark::RegisterBenchmark(("QCustomPlot/" + aa).c_str(),
                                 [=](benchmark::State& state) { CustomPlot(state, antialias); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("QtCharts/" + aa).c_str(), [=](benchmark::State& state) { QtCharts(state, antialias); })
        ->Unit(benchmark::kMillisecond);
#endif
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef SARNIX_BENCH_PEERS
  std::printf("\nratios (time of ours / time of theirs; below 1 is faster)\n");
  for (const char* aa : {"aliased", "antialias"}) {
    for (const char* peer : {"QCustomPlot/", "QtCharts/"}) {
      for (const char* accumulation : {"", "/accumulation"}) {
        PrintRatio(reporter, std::string("Ours/") + aa + accumulation, peer + std::string(aa));
      }
    }
  }
#else
  std::printf("\nQCustomPlot and Qt Charts not found: run scripts/bench --peers for the comparison\n");
#endif
  benchmark::Shutdown();
  return 0;
}

// Drawing one oscilloscope picture: eight tracks of 4800 points on a 1000 × 600 plot with 1-pixel
// pens, antialiased or not, with the accumulation image or without, painted by the oscilloscope's
// picture into an image. When the plotting libraries QCustomPlot and Qt Charts are installed
// (scripts/bench --peers), the same data is drawn by each into an image of the same size, alone
// and in alternating rounds with ours: those give the ratios ours / theirs of the final table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "SarnixApp/scope/online_messung_grafik.h"
#include "bench/side_by_side.h"
#include "tests/scope/fake_oszi_source.h"

#ifdef SARNIX_BENCH_PEERS
#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QValueAxis>
#include <qcustomplot.h>
#endif

namespace {

// The plot's size in pixels; ours and both libraries draw into images of exactly this size, so
// their times compare.
constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr int kTracks = 8;
// Each track gets the oscilloscope's own maximum point count, so the picture shows its longest
// screen.
constexpr int kPoints = static_cast<int>(DatenspurPoints::kMaxPoints);

// Track t at point i, in plot pixels: sines of different frequency and phase over the plot above
// the strip, with a little ripple so that neighbouring points differ as measured values do.
QPointF TrackPoint(int t, int i) {
  // Points spread evenly over the width: point i lands at i × 1000 / kPoints, so the last one
  // stays just short of 1000.
  const double x = static_cast<double>(i) * kWidth / kPoints;
  // Track t runs t + 1 sine periods across the width and starts an eighth of a period later than
  // track t − 1, so the eight tracks cross rather than lie on top of each other.
  const double phase = 2 * std::numbers::pi * (i * (t + 1) / static_cast<double>(kPoints) + t / 8.0);
  // The centre line is (600 − 20) / 2 = 290 and the amplitude 270 is scaled from 0.5 for track 0
  // to 0.9375 for track 7, plus a 3-pixel ripple.
  const double y = (kHeight - 20) / 2.0 + (kHeight - 60) / 2.0 * std::sin(phase) * (0.5 + t / 16.0) +
                   3 * std::sin(i * 0.7 + t);
  return {x, y};
}

// Sets what the picture reads in Update: antialiasing and accumulation from the arguments, no
// legend, and kPoints precomputed points on each of the eight tracks.
void FillSource(FakeOsziSource& source, bool antialias, bool accumulation) {
  source.settings.TimeBase = 480;
  source.settings.ShowLegend = 0;
  source.settings.Antialias = antialias ? 1 : 0;
  source.settings.AccuActive = accumulation ? 1 : 0;
  source.settings.AccuReset = 1;
  source.count = kPoints;
  for (int t = 0; t < kTracks; ++t) {
    source.HorizontalTrack(static_cast<std::size_t>(t), 0, 0, 0);
    // The points are written after HorizontalTrack has set up track t, so these are the values the
    // picture draws.
    DatenspurPoints& points = (*source.live)[static_cast<std::size_t>(t)];
    points.PointCount = kPoints;
    for (int i = 0; i < kPoints; ++i) {
      const QPointF p = TrackPoint(t, i);
      points.Points[static_cast<std::size_t>(i)] = {static_cast<float>(p.x()), static_cast<float>(p.y())};
    }
  }
}

// Uses the scope's own colour table and conversion, so each library draws every track in the same
// colour as ours.
QColor TrackColour(int t) {
  return COnlineMessungGrafik::TrackColour(OsziChannelSettings::kTrackColours[static_cast<std::size_t>(t)]);
}

// One picture drawn again and again: ours, or a plotting library's.
class OursPicture {
 public:
  // Update runs once here, so each timed Paint measures drawing alone, not loading the tracks.
  OursPicture(bool antialias, bool accumulation) {
    FillSource(source_, antialias, accumulation);
    picture_.Update(&source_, QRect(0, 0, kWidth, kHeight), false, false);
  }
  // A new painter on each call draws over the same image; the constant true lets Paint serve as a
  // round of RunSideBySide.
  bool Paint() {
    QPainter painter(&image_);
    picture_.Paint(painter);
    return true;
  }

 private:
  FakeOsziSource source_;
  COnlineMessungGrafik picture_{0};
  QImage image_{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
};

#ifdef SARNIX_BENCH_PEERS

class CustomPlotPicture {
 public:
  explicit CustomPlotPicture(bool antialias) {
    plot_.resize(kWidth, kHeight);
    // Both setters are called with opposite sets, so every element is switched explicitly one way
    // or the other.
    plot_.setAntialiasedElements(antialias ? QCP::aeAll : QCP::aeNone);
    plot_.setNotAntialiasedElements(antialias ? QCP::aeNone : QCP::aeAll);
    plot_.setBackground(Qt::black);
    for (int t = 0; t < kTracks; ++t) {
      QVector<double> x(kPoints);
      QVector<double> y(kPoints);
      for (int i = 0; i < kPoints; ++i) {
        const QPointF p = TrackPoint(t, i);
        x[i] = p.x();
        // TrackPoint gives pixel rows growing downward while this y axis grows upward; kHeight − y
        // keeps the picture the same as ours.
        y[i] = kHeight - p.y();
      }
      QCPGraph* graph = plot_.addGraph();
      graph->setPen(QPen(TrackColour(t), 1));
      // The true marks the data as already sorted by x, which holds because x grows with i.
      graph->setData(x, y, true);
    }
    plot_.xAxis->setRange(0, kWidth);
    plot_.yAxis->setRange(0, kHeight);
    // Replotting once here leaves the timed Paint with only the copy to the painter.
    plot_.replot();
  }
  bool Paint() {
    QCPPainter painter(&image_);
    plot_.toPainter(&painter, kWidth, kHeight);
    return true;
  }

 private:
  QCustomPlot plot_;
  QImage image_{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
};

class QtChartsPicture {
 public:
  explicit QtChartsPicture(bool antialias) : antialias_(antialias) {
    // addAxis and addSeries hand the axes and series to the chart, which Qt makes their owner.
    auto* chart = new QChart;
    chart->legend()->hide();
    // Without animation each render draws the final picture rather than a step of a transition.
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
        // The same y flip as for QCustomPlot.
        points.append({p.x(), kHeight - p.y()});
      }
      series->replace(points);
      series->setPen(QPen(TrackColour(t), 1));
      chart->addSeries(series);
      series->attachAxis(axisX);
      series->attachAxis(axisY);
    }
    scene_.addItem(chart);  // the scene owns the chart
    chart->resize(kWidth, kHeight);
  }
  bool Paint() {
    QPainter painter(&image_);
    // The antialias choice is applied as a painter hint on every Paint, since the scene and chart
    // are built without it.
    painter.setRenderHint(QPainter::Antialiasing, antialias_);
    // The scene is rendered 1:1 from its 1000 × 600 area onto the whole image.
    scene_.render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
    return true;
  }

 private:
  bool antialias_;
  QGraphicsScene scene_;
  QImage image_{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
};

#endif

// Construction happens in the registered lambda before this loop, so only painting is timed.
template <typename Picture>
void Alone(benchmark::State& state, Picture& picture) {
  for (auto _ : state) picture.Paint();
}

#ifdef SARNIX_BENCH_PEERS

// Ours against a library's picture in alternating rounds: a figure of the final table.
template <typename Theirs>
void Against(benchmark::State& state, OursPicture& ours, Theirs& theirs, const std::string& target) {
  // Rounds of ours and theirs alternate; the medians come back in seconds and are turned into
  // milliseconds.
  const bench::RoundTimes times =
      bench::RunSideBySide(state, [&] { return ours.Paint(); }, [&] { return theirs.Paint(); });
  const double oursMs = times.SubjectMedian() * 1e3;
  const double theirsMs = times.BaselineMedian() * 1e3;
  // No figure is reported when theirs took no measurable time, avoiding a division by zero.
  if (theirsMs > 0) bench::ReportFigure(state, oursMs, theirsMs, oursMs / theirsMs, "ms per picture", target);
}

#endif

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is built, so QCustomPlot's widget and the graphics scene work without
  // a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
  // Ours is registered four times: aliased or antialiased, each with and without the accumulation
  // image.
  for (const bool antialias : {false, true}) {
    const std::string aa = antialias ? "antialias" : "aliased";
    for (const bool accumulation : {false, true}) {
      const std::string name = aa + (accumulation ? "/accumulation" : "");
      // Captured by value, because the lambda runs after these loop variables have gone.
      ms(benchmark::RegisterBenchmark(("Ours/" + name).c_str(), [=](benchmark::State& state) {
        OursPicture ours(antialias, accumulation);
        Alone(state, ours);
      }));
#ifdef SARNIX_BENCH_PEERS
      // QCustomPlot is compared only antialiased, with a looser target (1.0) when ours also draws
      // the accumulation image than without it (0.8).
      if (antialias) {
        ms(benchmark::RegisterBenchmark(("OursAgainstQCustomPlot/" + name).c_str(), [=](benchmark::State& state) {
          OursPicture ours(antialias, accumulation);
          CustomPlotPicture theirs(antialias);
          Against(state, ours, theirs, accumulation ? "ratio<=1.0" : "ratio<=0.8");
        }));
      }
#endif
    }
#ifdef SARNIX_BENCH_PEERS
    // Registered once per antialias mode, outside the accumulation loop, as the libraries'
    // pictures take no accumulation flag.
    ms(benchmark::RegisterBenchmark(("QCustomPlot/" + aa).c_str(), [=](benchmark::State& state) {
      CustomPlotPicture theirs(antialias);
      Alone(state, theirs);
    }));
    ms(benchmark::RegisterBenchmark(("QtCharts/" + aa).c_str(), [=](benchmark::State& state) {
      QtChartsPicture theirs(antialias);
      Alone(state, theirs);
    }));
#endif
  }
#ifdef SARNIX_BENCH_PEERS
  // Qt Charts is compared only antialiased and without accumulation, against a target ratio of
  // 0.1.
  ms(benchmark::RegisterBenchmark("OursAgainstQtCharts/antialias", [](benchmark::State& state) {
    OursPicture ours(true, false);
    QtChartsPicture theirs(true);
    Against(state, ours, theirs, "ratio<=0.1");
  }));
#else
  std::printf("QCustomPlot and Qt Charts not found: run scripts/bench --peers for the comparison\n");
#endif
  // The benchmark flags are parsed after every registration, so a filter can choose among all of
  // them.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

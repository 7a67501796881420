/*
 * Draws the check's diagrams through a small Plot helper. Plot reserves a title line and a label
 * column, maps values linearly into its box, and draws bands, grid lines and the frame. Span picks
 * value ranges that ignore non-finite values. Trace thins dense signals to a low and high point
 * per device column. PeriodPanel and PaintLissajous lay tolerance bands or rings from
 * CheckTolerances behind the data. PaintLissajous saves and restores the painter around its
 * clipping; the other functions leave their pen and brush set.
 */
#include "SarnixApp/analysis/report/check_diagrams.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace analysis {
namespace {

// The sine and cosine keep these colours in every diagram, so each legend matches its trace.
const QColor kSineColour(200, 40, 40);
const QColor kCosineColour(30, 90, 200);
const QColor kPassBand(190, 235, 190);
const QColor kLimitBand(250, 235, 170);
const QColor kLimitRing(210, 60, 60);
const QColor kGrid(215, 215, 215);

// A plot inside `area`: a title line above, value labels to the left, the plot box filling the
// rest; maps values to points.
class Plot {
 public:
  Plot(QPainter& painter, const QRectF& area, const QString& title, double xLow, double xHigh, double yLow,
       double yHigh)
      : painter_(painter), xLow_(xLow), xHigh_(xHigh), yLow_(yLow), yHigh_(yHigh) {
    // Sizes come from the painter's own device. The box leaves 1.2 lines for the title above, 1.2
    // lines for the x label below (hence 2.4 in all), and half a line on the right.
    const double line = PainterMetrics(painter).height();
    const double labels = PainterMetrics(painter).horizontalAdvance("-0000.0 ");
    box_ = QRectF(area.left() + labels, area.top() + line * 1.2, area.width() - labels - line * 0.5,
                  area.height() - line * 2.4);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), line), Qt::AlignLeft | Qt::AlignVCenter, title);
  }

  // Linear map with y inverted, because device y grows downward. Example: yLow 0, yHigh 10, box
  // bottom 200, height 100: y 2.5 maps to 175. A range of zero width would divide by zero; Span's
  // room of at least 1, PeriodPanel's last period of at least 1 and PaintSignals' 1 ms minimum
  // keep the ranges they pass open.
  QPointF At(double x, double y) const {
    return {box_.left() + (x - xLow_) / (xHigh_ - xLow_) * box_.width(),
            box_.bottom() - (y - yLow_) / (yHigh_ - yLow_) * box_.height()};
  }
  const QRectF& Box() const { return box_; }

  // A horizontal band between two values, clipped to the box.
  void Band(double low, double high, const QColor& colour) const {
    // Both edges are clamped to the box, so a band partly out of range fills only its visible
    // part, and a band wholly outside gets zero height.
    const double top = std::clamp(At(xLow_, high).y(), box_.top(), box_.bottom());
    const double bottom = std::clamp(At(xLow_, low).y(), box_.top(), box_.bottom());
    painter_.fillRect(QRectF(box_.left(), top, box_.width(), bottom - top), colour);
  }

  // Grid lines with their values at the left, five steps over the value range, and the frame.
  void Frame(const QString& xLabel) const {
    const double line = PainterMetrics(painter_).height();
    // Draws five lines, at the quarters of the range. Labels get one decimal when the range is
    // under 20 (0.0, 2.5, … for a range of 10) and none otherwise.
    for (int k = 0; k <= 4; ++k) {
      const double value = yLow_ + (yHigh_ - yLow_) * k / 4.0;
      const QPointF left = At(xLow_, value);
      painter_.setPen(QPen(kGrid, 0));
      painter_.drawLine(left, QPointF(box_.right(), left.y()));
      painter_.setPen(Qt::black);
      painter_.drawText(QRectF(0, left.y() - line / 2, box_.left() - line * 0.3, line), Qt::AlignRight | Qt::AlignVCenter,
                        QString::number(value, 'f', std::fabs(yHigh_ - yLow_) < 20 ? 1 : 0));
    }
    painter_.setPen(QPen(Qt::black, 0));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(box_);
    painter_.drawText(QRectF(box_.left(), box_.bottom(), box_.width(), line * 1.2), Qt::AlignCenter, xLabel);
  }

 private:
  QPainter& painter_;
  QRectF box_;
  double xLow_, xHigh_, yLow_, yHigh_;
};

// The range that shows every value and the bands, with a little room.
std::pair<double, double> Span(std::initializer_list<double> values) {
  double low = 0, high = 0;
  bool first = true;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    low = first ? v : std::min(low, v);
    high = first ? v : std::max(high, v);
    first = false;
  }
  const double room = std::max(1.0, (high - low) * 0.08);
  return {low - room, high + room};
}

// One line through the samples, at most two points (the extremes) per device column.
void Trace(QPainter& painter, const Plot& plot, std::span<const SignalSample> samples, double SignalSample::*value,
           const QColor& colour) {
  // Splits the time span into one equal slice per pixel of box width. Each slice adds its lowest
  // and highest value at its first sample's time, drawn as a vertical stroke joined to the
  // previous one, so peaks stay visible among thousands of samples. A slice with no sample repeats
  // the next sample's point, so the line has no gap.
  if (samples.empty()) return;
  QPainterPath path;
  const int columns = std::max(1, static_cast<int>(plot.Box().width()));
  const double t0 = samples.front().seconds;
  // When all samples share one time, the positive span puts them all in the first slice instead of
  // dividing by zero.
  const double span = std::max(1e-9, samples.back().seconds - t0);
  std::size_t i = 0;
  for (int column = 0; column < columns && i < samples.size(); ++column) {
    const double until = t0 + span * (column + 1) / columns;
    double low = samples[i].*value, high = low, time = samples[i].seconds;
    for (; i < samples.size() && samples[i].seconds <= until; ++i) {
      low = std::min(low, samples[i].*value);
      high = std::max(high, samples[i].*value);
    }
    const QPointF a = plot.At(time, low);
    const QPointF b = plot.At(time, high);
    if (path.isEmpty()) path.moveTo(a); else path.lineTo(a);
    path.lineTo(b);
  }
  painter.setPen(QPen(colour, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
}

void Legend(QPainter& painter, const Plot& plot, const QString& first, const QColor& firstColour,
            const QString& second, const QColor& secondColour) {
  const QFontMetricsF metrics = PainterMetrics(painter);
  // Right-aligns both entries, four spaces apart and with a line's height of margin, in the
  // title's row above the box.
  double x = plot.Box().right() - metrics.horizontalAdvance(first + "    " + second) - metrics.height();
  const double y = plot.Box().top() - metrics.height() * 1.2;
  for (const auto& [text, colour] : {std::pair{first, firstColour}, std::pair{second, secondColour}}) {
    painter.setPen(colour);
    painter.drawText(QRectF(x, y, metrics.horizontalAdvance(text) + 2, metrics.height()), Qt::AlignLeft, text);
    x += metrics.horizontalAdvance(text + "    ");
  }
}

void PeriodPanel(QPainter& painter, const QRectF& area, const SignalResult& signal, const CheckTolerances& tolerances,
                 const QString& title, const char* sinKey, const char* cosKey) {
  // The x axis counts periods from 0. Its end is at least 1, so a single period still has a range.
  // The bands and the y range use the sine key's tolerance.
  const auto& periods = signal.analysis.periods;
  const FigureResult& sine = signal.Figure(sinKey);
  const FigureResult& cosine = signal.Figure(cosKey);
  const Tolerance& t = tolerances.For(sinKey);
  const auto [low, high] = Span({sine.min, sine.max, cosine.min, cosine.max, t.passLow, t.passHigh});
  const double last = std::max<double>(1.0, static_cast<double>(periods.size()) - 1.0);
  Plot plot(painter, area, title, 0.0, last, low, high);
  // The limit band goes down first and the pass band over it, so the pass band shows inside the
  // wider limits.
  plot.Band(t.limitLow, t.limitHigh, kLimitBand);
  plot.Band(t.passLow, t.passHigh, kPassBand);
  plot.Frame("period");
  // Each figure names the PeriodFigures member it plots. Every period's value becomes one vertex
  // of a polyline, marked with a small dot.
  for (const auto& [member, colour] : {std::pair{sine.figure->member, kSineColour}, std::pair{cosine.figure->member, kCosineColour}}) {
    painter.setPen(QPen(colour, 0));
    painter.setBrush(colour);
    QPolygonF line;
    for (std::size_t k = 0; k < periods.size(); ++k) line << plot.At(static_cast<double>(k), periods[k].*member);
    painter.drawPolyline(line);
    for (const QPointF& p : line) painter.drawEllipse(p, 1.5, 1.5);
  }
  Legend(painter, plot, "sine", kSineColour, "cosine", kCosineColour);
}

}  // namespace

// Fail, and any value outside the listed cases, fall through to red.
QColor VerdictColour(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return QColor(30, 130, 30);
    case Verdict::Warn:
      return QColor(190, 130, 0);
    case Verdict::Fail:
      break;
  }
  return QColor(190, 30, 30);
}

void PaintSignals(QPainter& painter, const QRectF& area, std::span<const SignalSample> samples) {
  double low = 0, high = 0;
  // low and high start at zero, so the range always includes 0 mV.
  for (const SignalSample& s : samples) low = std::min({low, s.sinMv, s.cosMv}), high = std::max({high, s.sinMv, s.cosMv});
  const auto [yLow, yHigh] = Span({low, high});
  const double t0 = samples.empty() ? 0.0 : samples.front().seconds;
  // The time axis ends at least 1 ms after it starts; with no samples it runs from 0 to 1.
  const double t1 = samples.empty() ? 1.0 : std::max(t0 + 1e-3, samples.back().seconds);
  Plot plot(painter, area, "Signals (mV)", t0, t1, yLow, yHigh);
  plot.Frame("time (s)");
  Trace(painter, plot, samples, &SignalSample::sinMv, kSineColour);
  Trace(painter, plot, samples, &SignalSample::cosMv, kCosineColour);
  Legend(painter, plot, "sine", kSineColour, "cosine", kCosineColour);
}

void PaintPeriodFigures(QPainter& painter, const QRectF& area, const SignalResult& signal,
                        const CheckTolerances& tolerances) {
  const QRectF upper(area.left(), area.top(), area.width(), area.height() / 2);
  const QRectF lower(area.left(), area.top() + area.height() / 2, area.width(), area.height() / 2);
  PeriodPanel(painter, upper, signal, tolerances, "Amplitude per period (mV)", "sin_amplitude", "cos_amplitude");
  PeriodPanel(painter, lower, signal, tolerances, "Offset per period (mV)", "sin_offset", "cos_offset");
}

void PaintLissajous(QPainter& painter, const QRectF& area, std::span<const SignalSample> samples,
                    const CheckTolerances& tolerances) {
  const Tolerance& low = tolerances.For("signal_quality_min");
  const Tolerance& high = tolerances.For("signal_quality_max");
  // Reach starts at the outer limit ring's radius, so that ring fits even when the signals are
  // small. It then grows to the largest sample plus 5%: nominal 500 mV with a 120% limit gives
  // 600, then 630.
  double reach = tolerances.nominalMv * high.limitHigh / 100.0;
  for (const SignalSample& s : samples) reach = std::max({reach, std::fabs(s.sinMv), std::fabs(s.cosMv)});
  reach *= 1.05;
  const double side = std::min(area.width(), area.height());
  const QRectF square(area.left() + (area.width() - side) / 2, area.top(), side, side);
  Plot plot(painter, square, "Lissajous: sine over cosine (mV)", -reach, reach, -reach, reach);
  plot.Frame("cosine (mV)");
  painter.save();
  // Clipping keeps rings larger than the box from spilling over the labels; restore lifts the clip
  // again.
  painter.setClipRect(plot.Box());
  painter.setBrush(Qt::NoBrush);
  const QPointF centre = plot.At(0, 0);
  // Each radius is measured through the mapped point (mv, mv), with separate x and y radii, since
  // the box need not be square.
  auto ring = [&](double percent, const QColor& colour) {
    const double mv = tolerances.nominalMv * percent / 100.0;
    const QPointF corner = plot.At(mv, mv);
    painter.setPen(QPen(colour, 0, Qt::DashLine));
    painter.drawEllipse(centre, corner.x() - centre.x(), centre.y() - corner.y());
  };
  ring(low.limitLow, kLimitRing);
  ring(high.limitHigh, kLimitRing);
  ring(low.passLow, QColor(40, 150, 40));
  ring(high.passHigh, QColor(40, 150, 40));
  // Every sample would be far more than a page can show: an even choice of a few thousand.
  const std::size_t step = std::max<std::size_t>(1, samples.size() / 4000);
  QPolygonF points;
  for (std::size_t i = 0; i < samples.size(); i += step) points << plot.At(samples[i].cosMv, samples[i].sinMv);
  painter.setPen(QPen(QColor(60, 60, 60), 0));
  painter.drawPoints(points);
  painter.restore();
}

}  // namespace analysis

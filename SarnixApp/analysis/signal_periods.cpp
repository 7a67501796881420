#include "SarnixApp/analysis/signal_periods.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace analysis {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// A crossing's time comes from the samples within this fraction of the way to its neighbours.
constexpr std::size_t kCrossingWindowDivisor = 32;

struct Crossing {
  double level = 0.0;    // the whole turn crossed
  std::size_t next = 0;  // the first sample beyond it
  double seconds = 0.0;
};

std::vector<double> UnwrappedTurns(std::span<const SignalSample> samples) {
  std::vector<double> turns(samples.size());
  double previous = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double angle = AngleTurns(samples[i]);
    // The step between two samples is the shorter way round.
    previous = i == 0 ? angle : angle + std::round(previous - angle);
    turns[i] = previous;
  }
  return turns;
}

std::vector<Crossing> FindCrossings(const std::vector<double>& turns) {
  std::vector<Crossing> crossings;
  for (std::size_t i = 1; i < turns.size(); ++i) {
    const double low = std::floor(turns[i - 1]);
    const double high = std::floor(turns[i]);
    if (low != high) crossings.push_back({std::max(low, high), i});
  }
  return crossings;
}

// Between the two samples around the crossing; refined by the line through the samples within
// `window` on either side where that line runs the same way.
double CrossingTime(std::span<const SignalSample> samples, const std::vector<double>& turns, const Crossing& c,
                    std::size_t window) {
  const std::size_t i = c.next;
  const double step = turns[i] - turns[i - 1];
  const double fraction = (c.level - turns[i - 1]) / step;
  const double between = samples[i - 1].seconds + fraction * (samples[i].seconds - samples[i - 1].seconds);
  if (window <= 1) return between;
  const std::size_t from = i >= window ? i - window : 0;
  const std::size_t to = std::min(turns.size(), i + window);
  double st = 0, su = 0, stt = 0, stu = 0;
  const double n = static_cast<double>(to - from);
  for (std::size_t k = from; k < to; ++k) {
    const double t = samples[k].seconds - between;
    const double u = turns[k] - c.level;
    st += t, su += u, stt += t * t, stu += t * u;
  }
  const double spread = n * stt - st * st;
  if (spread <= 0.0) return between;
  const double slope = (n * stu - st * su) / spread;
  if (slope * step <= 0.0) return between;
  const double intercept = (su - slope * st) / n;
  return between - intercept / slope;
}

// The quadratic through (x0, y0), (x1, y1), (x2, y2), by divided differences.
PeriodSpan::Turns Quadratic(double x0, double y0, double x1, double y1, double x2, double y2) {
  const double first = (y1 - y0) / (x1 - x0);
  const double second = ((y2 - y1) / (x2 - x1) - first) / (x2 - x0);
  return {y0 - first * x0 + second * x0 * x1, first - second * (x0 + x1), second};
}

}  // namespace

PeriodSpan::Turns PeriodSpan::TurnsPolynomial() const {
  const double end = Seconds();
  const bool before = !std::isnan(previousStartSeconds);
  const bool after = !std::isnan(nextEndSeconds);
  if (!before && !after) return {0.0, 1.0 / end, 0.0};
  // Times from the start; where both neighbours are there, the mean of the two quadratics.
  Turns sum;
  auto add = [&sum](const Turns& t) { sum = {sum.c0 + t.c0, sum.c1 + t.c1, sum.c2 + t.c2}; };
  if (before) add(Quadratic(previousStartSeconds - startSeconds, -1.0, 0.0, 0.0, end, 1.0));
  if (after) add(Quadratic(0.0, 0.0, end, 1.0, nextEndSeconds - startSeconds, 2.0));
  const double count = (before ? 1.0 : 0.0) + (after ? 1.0 : 0.0);
  return {sum.c0 / count, sum.c1 / count, sum.c2 / count};
}

double AngleTurns(const SignalSample& sample) {
  return std::atan2(sample.sinMv, sample.cosMv) / (2.0 * std::numbers::pi);
}

std::vector<PeriodSpan> SplitPeriods(std::span<const SignalSample> samples) {
  const std::vector<double> turns = UnwrappedTurns(samples);
  std::vector<Crossing> crossings = FindCrossings(turns);
  // Noise at a crossing crosses the same turn back and forth: the window reaches to the nearest
  // crossing of another turn, so all of them come out at the same time.
  // A crossing without such a neighbour on either side takes the two samples around it.
  constexpr std::size_t kNoNeighbour = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> reach(crossings.size(), kNoNeighbour);
  for (std::size_t k = 1, other = 0; k < crossings.size(); ++k) {
    if (crossings[k - 1].level != crossings[k].level) other = k - 1;
    if (crossings[other].level != crossings[k].level) reach[k] = crossings[k].next - crossings[other].next;
  }
  for (std::size_t k = crossings.size(), other = k - 1; k-- > 1;) {
    const std::size_t at = k - 1;
    if (crossings[k].level != crossings[at].level) other = k;
    if (crossings[other].level != crossings[at].level) {
      reach[at] = std::min(reach[at], crossings[other].next - crossings[at].next);
    }
  }
  for (std::size_t k = 0; k < crossings.size(); ++k) {
    const std::size_t window = reach[k] == kNoNeighbour ? 0 : reach[k] / kCrossingWindowDivisor;
    crossings[k].seconds = CrossingTime(samples, turns, crossings[k], window);
  }

  std::vector<PeriodSpan> periods;
  for (std::size_t k = 1; k < crossings.size(); ++k) {
    const Crossing& start = crossings[k - 1];
    const Crossing& end = crossings[k];
    // A crossing of the same turn again starts the period afresh.
    if (std::fabs(end.level - start.level) != 1.0) continue;
    PeriodSpan period{.first = start.next,
                      .end = end.next,
                      .startSeconds = start.seconds,
                      .endSeconds = end.seconds,
                      .direction = end.level > start.level ? 1 : -1,
                      .previousStartSeconds = kNone,
                      .nextEndSeconds = kNone};
    const double step = end.level - start.level;
    if (k >= 2 && crossings[k - 2].level == start.level - step) period.previousStartSeconds = crossings[k - 2].seconds;
    if (k + 1 < crossings.size() && crossings[k + 1].level == end.level + step) {
      period.nextEndSeconds = crossings[k + 1].seconds;
    }
    periods.push_back(period);
  }
  return periods;
}

}  // namespace analysis

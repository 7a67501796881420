#include "SarnixApp/analysis/period_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "SarnixApp/analysis/ellipse_fit.h"
#include "SarnixApp/analysis/linear_solve.h"

namespace analysis {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr int kVectorSteps = 64;


// A fitted signal: sine coefficient, cosine coefficient and offset of the angle.
struct Wave {
  double sinPart = 0.0;
  double cosPart = 0.0;
  double offset = 0.0;

  double Amplitude() const { return std::hypot(sinPart, cosPart); }
};

double WrapDegrees(double degrees) { return degrees - 360.0 * std::round(degrees / 360.0); }

// The vector length's extremes over one turn of the fitted signals: the best of an even grid,
// refined by the parabola through it and its neighbours.
std::pair<double, double> VectorExtremes(const Wave& sine, const Wave& cosine) {
  // The grid's sines and cosines, the same for every period.
  static const auto kGrid = [] {
    std::array<std::pair<double, double>, kVectorSteps> grid{};
    for (int k = 0; k < kVectorSteps; ++k) grid[k] = {std::sin(kTwoPi * k / kVectorSteps), std::cos(kTwoPi * k / kVectorSteps)};
    return grid;
  }();
  std::array<double, kVectorSteps> length{};
  for (int k = 0; k < kVectorSteps; ++k) {
    const auto [sin, cos] = kGrid[k];
    const double s = sine.sinPart * sin + sine.cosPart * cos + sine.offset;
    const double c = cosine.sinPart * sin + cosine.cosPart * cos + cosine.offset;
    length[k] = std::sqrt(s * s + c * c);
  }
  auto refined = [&](int k) {
    const double left = length[(k + kVectorSteps - 1) % kVectorSteps];
    const double right = length[(k + 1) % kVectorSteps];
    const double curvature = left - 2.0 * length[k] + right;
    if (curvature == 0.0) return length[k];
    const double shift = 0.5 * (left - right) / curvature;
    return length[k] - 0.25 * (left - right) * shift;
  };
  const auto [low, high] = std::minmax_element(length.begin(), length.end());
  return {refined(static_cast<int>(low - length.begin())), refined(static_cast<int>(high - length.begin()))};
}

// The basis of every fit, the sine and cosine of the angle and 1, with the normal matrix it gives;
// the same for every signal taken at the same times.
using Basis = std::array<double, 3>;
using BasisMatrix = std::array<std::array<double, 3>, 3>;

// What one signal set's fit collects over a period: the right-hand sides of both signals against
// the shared basis, their sum of squares, and the ellipse through the figure.
class PeriodSums {
 public:
  explicit PeriodSums(double nominalMv) : ellipse_(nominalMv) {}

  void Add(const Basis& basis, const SignalSample& s) {
    for (int i = 0; i < 3; ++i) {
      sineRhs_[i] += basis[i] * s.sinMv;
      cosineRhs_[i] += basis[i] * s.cosMv;
    }
    squares_ += s.sinMv * s.sinMv + s.cosMv * s.cosMv;
    ellipse_.Add(s);
    ++count_;
  }
  std::optional<PeriodFigures> Figures(const BasisMatrix& matrix, const PeriodSpan& period, double nominalMv) const;

 private:
  Basis sineRhs_{};
  Basis cosineRhs_{};
  double squares_ = 0.0;
  EllipseFit ellipse_;
  std::size_t count_ = 0;
};

std::optional<PeriodFigures> PeriodSums::Figures(const BasisMatrix& matrix, const PeriodSpan& period,
                                                double nominalMv) const {
  Basis sc = sineRhs_, cc = cosineRhs_;
  if (!SolveInPlace(matrix, sc) || !SolveInPlace(matrix, cc)) return std::nullopt;
  const Wave sine{sc[0], sc[1], sc[2]};
  const Wave cosine{cc[0], cc[1], cc[2]};
  const double sinAmplitude = sine.Amplitude();
  const double cosAmplitude = cosine.Amplitude();
  if (sinAmplitude <= 0.0 || cosAmplitude <= 0.0) return std::nullopt;

  // What the fits leave: the sum of squares less what the fitted coefficients explain.
  double explained = 0.0;
  for (int i = 0; i < 3; ++i) explained += sc[i] * sineRhs_[i] + cc[i] * cosineRhs_[i];
  const double residual = std::max(0.0, squares_ - explained);
  const double meanAmplitude = (sinAmplitude + cosAmplitude) / 2.0;

  // sine = A_s sin(angle + a_s), cosine = A_c cos(angle + a_c): the sine leads by 90 degrees plus
  // a_s - a_c.
  const double sinPhase = std::atan2(sine.cosPart, sine.sinPart);
  const double cosPhase = std::atan2(-cosine.sinPart, cosine.cosPart);
  const auto [vectorMin, vectorMax] = VectorExtremes(sine, cosine);

  PeriodFigures f;
  f.seconds = (period.startSeconds + period.endSeconds) / 2.0;
  f.speed = period.direction / period.Seconds();
  f.sinAmplitudeMv = sinAmplitude;
  f.cosAmplitudeMv = cosAmplitude;
  f.amplitudeRatio = sinAmplitude / cosAmplitude;
  f.sinOffsetMv = sine.offset;
  f.cosOffsetMv = cosine.offset;
  f.phaseShiftDeg = 90.0 + WrapDegrees((sinPhase - cosPhase) * kDegrees);
  const std::optional<Ellipse> ellipse = ellipse_.Solve();
  f.ellipsePhaseShiftDeg = ellipse ? 90.0 + ellipse->phaseErrorDeg : std::nan("");
  f.vectorMinPercent = 100.0 * vectorMin / nominalMv;
  f.vectorMaxPercent = 100.0 * vectorMax / nominalMv;
  f.shapeDeviationPercent = 100.0 * std::sqrt(residual / (2.0 * static_cast<double>(count_))) / meanAmplitude;
  return f;
}

// Fits every sequence over the period; they share the sample times, so each sample's basis is
// computed once.
template <std::size_t N>
std::array<std::optional<PeriodFigures>, N> FitSequences(const std::array<std::span<const SignalSample>, N>& sequences,
                                                         const PeriodSpan& period, double nominalMv) {
  std::array<std::optional<PeriodFigures>, N> figures;
  const std::size_t count = period.end - period.first;
  if (count < kMinSamplesPerPeriod || period.Seconds() <= 0.0) return figures;
  std::array<PeriodSums, N> sums = [nominalMv] {
    if constexpr (N == 1) return std::array<PeriodSums, 1>{PeriodSums(nominalMv)};
    else return std::array<PeriodSums, 2>{PeriodSums(nominalMv), PeriodSums(nominalMv)};
  }();
  // The angle the scale moved through, in radians from the period's start.
  const PeriodSpan::Turns turns = period.TurnsPolynomial();
  const double radiansPerTurn = period.direction * kTwoPi;
  const std::span<const SignalSample> times = sequences[0];
  double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0;
  for (std::size_t i = period.first; i < period.end; ++i) {
    const double angle = radiansPerTurn * turns.At(times[i].seconds - period.startSeconds);
    const double sin = std::sin(angle), cos = std::cos(angle);
    ss += sin * sin, sc += sin * cos, cc += cos * cos, s1 += sin, c1 += cos;
    for (std::size_t k = 0; k < N; ++k) sums[k].Add({sin, cos, 1.0}, sequences[k][i]);
  }
  const BasisMatrix matrix{{{ss, sc, s1}, {sc, cc, c1}, {s1, c1, static_cast<double>(count)}}};
  for (std::size_t k = 0; k < N; ++k) figures[k] = sums[k].Figures(matrix, period, nominalMv);
  return figures;
}

}  // namespace

std::optional<PeriodFigures> FitPeriod(std::span<const SignalSample> samples, const PeriodSpan& period,
                                       double nominalMv) {
  return FitSequences<1>({samples}, period, nominalMv)[0];
}

std::array<std::optional<PeriodFigures>, 2> FitPeriodPair(std::span<const SignalSample> first,
                                                          std::span<const SignalSample> second,
                                                          const PeriodSpan& period, double nominalMv) {
  return FitSequences<2>({first, second}, period, nominalMv);
}

}  // namespace analysis

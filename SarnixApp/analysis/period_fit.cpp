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

// The angle the scale moved through at time t, in radians from the period's start.
double AngleAt(const PeriodSpan& period, double seconds) { return period.direction * kTwoPi * period.TurnsAt(seconds); }

// A fitted signal: sine coefficient, cosine coefficient and offset of the angle.
struct Wave {
  double sinPart = 0.0;
  double cosPart = 0.0;
  double offset = 0.0;

  double At(double angle) const { return sinPart * std::sin(angle) + cosPart * std::cos(angle) + offset; }
  double Amplitude() const { return std::hypot(sinPart, cosPart); }
};

double WrapDegrees(double degrees) { return degrees - 360.0 * std::round(degrees / 360.0); }

// The vector length's extremes over one turn of the fitted signals: the best of an even grid,
// refined by the parabola through it and its neighbours.
std::pair<double, double> VectorExtremes(const Wave& sine, const Wave& cosine) {
  std::array<double, kVectorSteps> length{};
  for (int k = 0; k < kVectorSteps; ++k) {
    const double angle = kTwoPi * k / kVectorSteps;
    length[k] = std::hypot(sine.At(angle), cosine.At(angle));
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

}  // namespace

std::optional<PeriodFigures> FitPeriod(std::span<const SignalSample> samples, const PeriodSpan& period,
                                       double nominalMv) {
  const std::span<const SignalSample> own = samples.subspan(period.first, period.end - period.first);
  if (own.size() < kMinSamplesPerPeriod || period.Seconds() <= 0.0) return std::nullopt;

  // Both signals share the basis, so one matrix serves both fits.
  NormalEquations<3> sineEquations;
  std::array<double, 3> cosineRhs{};
  double sumSquares = 0.0;
  for (const SignalSample& s : own) {
    const double angle = AngleAt(period, s.seconds);
    const std::array<double, 3> basis{std::sin(angle), std::cos(angle), 1.0};
    sineEquations.Add(basis, s.sinMv);
    for (int i = 0; i < 3; ++i) cosineRhs[i] += basis[i] * s.cosMv;
    sumSquares += s.sinMv * s.sinMv + s.cosMv * s.cosMv;
  }
  NormalEquations<3> cosineEquations{sineEquations.matrix, cosineRhs};
  std::array<double, 3> sc{}, cc{};
  if (!sineEquations.Solve(sc) || !cosineEquations.Solve(cc)) return std::nullopt;
  const Wave sine{sc[0], sc[1], sc[2]};
  const Wave cosine{cc[0], cc[1], cc[2]};
  const double sinAmplitude = sine.Amplitude();
  const double cosAmplitude = cosine.Amplitude();
  if (sinAmplitude <= 0.0 || cosAmplitude <= 0.0) return std::nullopt;

  // What the fits leave: the sum of squares less what the fitted coefficients explain.
  double explained = 0.0;
  for (int i = 0; i < 3; ++i) explained += sc[i] * sineEquations.rhs[i] + cc[i] * cosineRhs[i];
  const double residual = std::max(0.0, sumSquares - explained);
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
  const std::optional<Ellipse> ellipse = FitEllipse(own, nominalMv);
  f.ellipsePhaseShiftDeg = ellipse ? 90.0 + ellipse->phaseErrorDeg : std::nan("");
  f.vectorMinPercent = 100.0 * vectorMin / nominalMv;
  f.vectorMaxPercent = 100.0 * vectorMax / nominalMv;
  f.shapeDeviationPercent = 100.0 * std::sqrt(residual / (2.0 * own.size())) / meanAmplitude;
  return f;
}

}  // namespace analysis

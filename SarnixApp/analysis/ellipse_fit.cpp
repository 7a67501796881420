#include "SarnixApp/analysis/ellipse_fit.h"

#include <cmath>
#include <numbers>

#include "SarnixApp/analysis/linear_solve.h"

namespace analysis {

// The conic a x^2 + b xy + c y^2 + d x + e y = 1 in scaled units. Moved to its centre it reads
// a X^2 + b XY + c Y^2 = k; for x = A_c cos t, y = A_s sin(t + p) that is
// X^2/A_c^2 - 2 sin p XY/(A_c A_s) + Y^2/A_s^2 = cos^2 p, so sin p = -b / (2 sqrt(a c)).
std::optional<Ellipse> EllipseFit::Solve() const {
  if (count_ < 5 || !(scale_ > 0.0)) return std::nullopt;
  // The basis is (x^2, xy, y^2, x, y) and every point's right-hand side 1.
  const auto& m = m_;
  const std::array<std::array<double, 5>, 5> matrix{{
      {m[kXXXX], m[kXXXY], m[kXXYY], m[kXXX], m[kXXY]},
      {m[kXXXY], m[kXXYY], m[kXYYY], m[kXXY], m[kXYY]},
      {m[kXXYY], m[kXYYY], m[kYYYY], m[kXYY], m[kYYY]},
      {m[kXXX], m[kXXY], m[kXYY], m[kXX], m[kXY]},
      {m[kXXY], m[kXYY], m[kYYY], m[kXY], m[kYY]},
  }};
  std::array<double, 5> q{m[kXX], m[kXY], m[kYY], m[kX], m[kY]};
  if (!SolveInPlace(matrix, q)) return std::nullopt;
  const auto [a, b, c, d, e] = q;
  const double determinant = 4.0 * a * c - b * b;
  if (determinant <= 0.0) return std::nullopt;
  const double x0 = (b * e - 2.0 * c * d) / determinant;
  const double y0 = (b * d - 2.0 * a * e) / determinant;
  const double k = 1.0 - (a * x0 * x0 + b * x0 * y0 + c * y0 * y0 + d * x0 + e * y0);
  if (k <= 0.0 || a <= 0.0 || c <= 0.0) return std::nullopt;
  const double sinPhase = -b / (2.0 * std::sqrt(a * c));
  const double cos2 = 1.0 - sinPhase * sinPhase;
  return Ellipse{.cosOffsetMv = x0 * scale_,
                 .sinOffsetMv = y0 * scale_,
                 .cosAmplitudeMv = std::sqrt(k / (a * cos2)) * scale_,
                 .sinAmplitudeMv = std::sqrt(k / (c * cos2)) * scale_,
                 .phaseErrorDeg = std::asin(sinPhase) * 180.0 / std::numbers::pi};
}

}  // namespace analysis

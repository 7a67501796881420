// The conic through a Lissajous figure (cosine on x, sine on y), fitted algebraically: the
// cross-check of the phase shift that needs no time base. For an exact ellipse the fit is exact.
#pragma once

#include <array>
#include <optional>

#include "SarnixApp/analysis/signal_sample.h"

namespace analysis {

struct Ellipse {
  double cosOffsetMv = 0.0;  // centre
  double sinOffsetMv = 0.0;
  double cosAmplitudeMv = 0.0;
  double sinAmplitudeMv = 0.0;
  double phaseErrorDeg = 0.0;  // the sine leads the cosine by 90 degrees plus this
};

// Collects the points one by one, then solves.
class EllipseFit {
 public:
  // `scaleMv` (the nominal amplitude) keeps the equations well conditioned.
  explicit EllipseFit(double scaleMv) : scale_(scaleMv), inverse_(1.0 / scaleMv) {}

  // The normal equations of the conic need only the moments of the points up to the fourth.
  void Add(const SignalSample& s) {
    const double x = s.cosMv * inverse_;
    const double y = s.sinMv * inverse_;
    const double xx = x * x, xy = x * y, yy = y * y;
    m_[kX] += x, m_[kY] += y;
    m_[kXX] += xx, m_[kXY] += xy, m_[kYY] += yy;
    m_[kXXX] += xx * x, m_[kXXY] += xx * y, m_[kXYY] += x * yy, m_[kYYY] += yy * y;
    m_[kXXXX] += xx * xx, m_[kXXXY] += xx * xy, m_[kXXYY] += xx * yy, m_[kXYYY] += xy * yy, m_[kYYYY] += yy * yy;
    ++count_;
  }
  // Nothing when the points do not lie on an ellipse (too few, on a line, a hyperbola).
  std::optional<Ellipse> Solve() const;

 private:
  enum Moment { kX, kY, kXX, kXY, kYY, kXXX, kXXY, kXYY, kYYY, kXXXX, kXXXY, kXXYY, kXYYY, kYYYY, kMoments };

  double scale_;
  double inverse_;
  std::array<double, kMoments> m_{};
  int count_ = 0;
};

}  // namespace analysis

// Small dense linear systems of the least-squares fits (their normal equations), solved exactly by
// elimination.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace analysis {

// Solves m x = rhs by Gaussian elimination with partial pivoting. Returns false when the matrix is
// singular (a pivot below `tiny` times the largest element), leaving `rhs` undefined.
template <std::size_t N>
bool SolveInPlace(std::array<std::array<double, N>, N> m, std::array<double, N>& rhs, double tiny = 1e-12) {
  double largest = 0.0;
  for (const auto& row : m) {
    for (double value : row) largest = std::max(largest, std::fabs(value));
  }
  if (largest == 0.0) return false;
  for (std::size_t col = 0; col < N; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < N; ++row) {
      if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
    }
    if (std::fabs(m[pivot][col]) <= tiny * largest) return false;
    std::swap(m[pivot], m[col]);
    std::swap(rhs[pivot], rhs[col]);
    for (std::size_t row = col + 1; row < N; ++row) {
      const double factor = m[row][col] / m[col][col];
      for (std::size_t k = col; k < N; ++k) m[row][k] -= factor * m[col][k];
      rhs[row] -= factor * rhs[col];
    }
  }
  for (std::size_t col = N; col-- > 0;) {
    double value = rhs[col];
    for (std::size_t k = col + 1; k < N; ++k) value -= m[col][k] * rhs[k];
    rhs[col] = value / m[col][col];
  }
  return true;
}

}  // namespace analysis

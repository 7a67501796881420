// Time source of the emulated adapter: seconds since an arbitrary start.
#pragma once

#include <chrono>
#include <functional>

namespace sim {

using Clock = std::function<double()>;

// Monotonic wall time in seconds since the first call in this process.
inline double SteadySeconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline Clock SteadyClock() { return &SteadySeconds; }

}  // namespace sim

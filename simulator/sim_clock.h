// Time sources of the emulated adapter: seconds since an arbitrary start.
#pragma once

#include <algorithm>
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

// The time of one channel's pins, on the wall clock. The bridge runs what it is given one thing
// after another, so the pins may be busy into the future: a write that arrives earlier waits for
// them, and whatever it produces comes later.
class BusClock {
 public:
  double Now() const { return time_; }
  // Work arriving at wall time `now` starts once the pins are free.
  void StartAt(double now) { time_ = std::max(time_, now); }
  void Advance(double seconds) {
    time_ += seconds;
    busy_ += seconds;
  }
  // Seconds the pins have been busy since the channel came into being: the bus time of all work.
  double Busy() const { return busy_; }
  // A reset of the engine ends whatever was still running on the pins.
  void Restart(double now) { time_ = now; }

 private:
  double time_ = 0.0;
  double busy_ = 0.0;
};

}  // namespace sim

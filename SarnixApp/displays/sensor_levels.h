// Where a gain, offset or vector value lies on the five-segment range bar of the measurement-2
// dialog. Every threshold is a strict greater-than test.
#pragma once

namespace sensor_level {

// The levels CStaticLEDSensorStatus::SetLevel takes.
inline constexpr int kDark = -1;
inline constexpr int kGood = 0;     // green
inline constexpr int kLow = 1;      // left yellow
inline constexpr int kFarLow = 2;   // left red
inline constexpr int kHigh = 4;     // right yellow
inline constexpr int kFarHigh = 8;  // right red

// Above `farHigh` far high, above `high` high, above `good` good, above `low` low, else far low.
struct Thresholds {
  double farHigh;
  double high;
  double good;
  double low;
};

inline constexpr Thresholds kGain{1.21, 0.95, 0.77, 0.65};  // times
inline constexpr Thresholds kOffset{90, 25, -25, -90};      // mV
inline constexpr Thresholds kVector{650, 550, 450, 350};    // mV
// An ADC sample above this (either sign) overdrives the converter.
inline constexpr double kAdcOverdrive = 650;  // mV

constexpr int LevelOf(double value, const Thresholds& thresholds) {
  if (value > thresholds.farHigh) return kFarHigh;
  if (value > thresholds.high) return kHigh;
  if (value > thresholds.good) return kGood;
  if (value > thresholds.low) return kLow;
  return kFarLow;
}

}  // namespace sensor_level

// The text of the seven-segment display: the measured value with the chosen number of decimals,
// or the count value without any, signed and right-aligned. A text longer than the display drops
// decimals (rounding again) until it fits; a value whose integer part does not fit has no text,
// so the display shows its overflow pattern instead of a value wrong by powers of ten.
#pragma once

#include <QString>
#include <optional>

class MeasuredValueFormat {
 public:
  // "%+11.0lf" without decimals, "%+12.<decimals>lf" with.
  static MeasuredValueFormat ForMeasValue(int decimals);
  // "%+11.0f".
  static MeasuredValueFormat ForCountValue();

  std::optional<QString> Text(double value) const;

  bool operator==(const MeasuredValueFormat&) const = default;

 private:
  MeasuredValueFormat(int width, int decimals) : width_(width), decimals_(decimals) {}

  int width_;
  int decimals_;
};

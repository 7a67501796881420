// The rules of the oscilloscope dialog's controls, without widgets: how the range fields read and
// show numbers, what a spin step and "Auto set" give, how track positions follow the plot height,
// and when the X/Y graph shows its reference circles.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "SarnixApp/scope/convert_record.h"
#include "SarnixApp/scope/dynamic_array.h"
#include "SarnixApp/scope/oszi_settings.h"
#include "SarnixApp/scope/value_catalogue.h"

// "%lf" without trailing zeros and point, the decimal point localised.
QString FormatRangeValue(double value);
// "," or the locale's separator read as "."; only finite numbers count.
std::optional<double> ParseRangeValue(const QString& text);

// The outcome of editing a range's two fields.
struct RangeEdit {
  double Min = 0;
  double Max = 0;
  bool Changed = false;        // Min and Max differ from the stored ones and are to be stored
  bool MinAttention = false;   // the field does not show what is stored, or is not below the other
  bool MaxAttention = false;
};

// A text that does not parse counts as the stored number. A minimum not below the maximum becomes
// maximum − 1; where even that gives no span (beyond 2^53), the stored range stays.
RangeEdit ApplyRangeTexts(const QString& minText, const QString& maxText, double storedMin, double storedMax);

// A spin step of `delta` on one limit never reaches the other.
double SpinMinimum(double min, double max, int delta);
double SpinMaximum(double min, double max, int delta);

// The range that shows value `valueIndex` of the records: 1.5 times their spread in the time graph,
// the spread itself in the X/Y graph, rounded inwards to three significant digits of the span.
// None without a value or without records.
std::optional<std::pair<double, double>> AutoSetRange(const std::vector<_STRUCT_WERTE_CALC>& records,
                                                      int valueIndex, bool timeGraph);

// A time-graph track position for a plot height that changed from `oldHeight` to `newHeight`,
// rounded half away from zero. Unchanged when either height is not positive (a minimised window).
int RescaleTrackPos(int trackPos, int newHeight, int oldHeight);

// The X/Y graph's reference circles make sense when some shown track plots two values of fixed
// range against each other.
bool WantsXYCircles(const OsziChannelSettings& settings, const CDynamicArray<_STRUCT_WERTE_XY>& catalogue);

/*
 * Builds the two fixed lists the scope uses from literal tables: the value catalogue, in the order
 * that the track lists and export columns rely on, and the time bases offered for the
 * oscilloscope. Each call copies the rows one by one into a new CDynamicArray and returns it, so
 * no state is shared between calls.
 */
#include "SarnixApp/scope/value_catalogue.h"

#include "SarnixApp/scope/convert_record.h"

namespace {

// A UnitId of 0 means the Unit text is shown as it stands; kTimesId and kIncId are the
// string-table ids used instead for those units.
constexpr int kLiteralUnit = 0;
constexpr int kTimesId = 286;
constexpr int kIncId = 287;

}  // namespace

// Only the four ADC rows (raw and corrected, sine and cosine) set FixedRange, so -750..750 is a
// range only for them. Phase's Min and Max are not applied, because its FixedRange is 0.
CDynamicArray<_STRUCT_WERTE_XY> BuildValueCatalogue() {
  // In catalogue order; the track lists and the export columns follow it. Columns: Index, Name,
  // FixedRange, Min, Max, Unit, Format, Width, NameId, UnitId.
  const _STRUCT_WERTE_XY rows[] = {
      {kSineAdc, "Sine ADC", 1, -750, 750, "mV", "%.2lf", 15, 310, kLiteralUnit},
      {kSineOffset, "Sine Offset", 0, 0, 0, "mV", "%.2lf", 15, 311, kLiteralUnit},
      {kSineGain, "Sine Gain", 0, 0, 0, "times", "%.3lf", 15, 312, kTimesId},
      {kSineCorrAdc, "Sine corr. ADC", 1, -750, 750, "mV", "%.2lf", 15, 314, kLiteralUnit},
      {kCosineAdc, "Cosine ADC", 1, -750, 750, "mV", "%.2lf", 15, 315, kLiteralUnit},
      {kCosineOffset, "Cosine Offset", 0, 0, 0, "mV", "%.2lf", 15, 316, kLiteralUnit},
      {kCosineGain, "Cosine Gain", 0, 0, 0, "times", "%.3lf", 15, 317, kTimesId},
      {kCosineCorrAdc, "Cosine corr. ADC", 1, -750, 750, "mV", "%.2lf", 15, 318, kLiteralUnit},
      {kAbsoluteXY, "Absolute X/Y", 0, 0, 0, "mV", "%.2lf", 15, 313, kLiteralUnit},
      {kPhase, "Phase (PHI)", 0, -10, 16393, "inc", "%.0lf", 15, 325, kIncId},
      {kVector, "Vector (BQ)", 0, 0, 0, "inc", "%.0lf", 15, 326, kIncId},
      {kMeasValue, "Meas. value", 0, 0, 0, "inc", "%.0lf", 15, 320, kIncId},
      {kCountValue, "Count value", 0, 0, 0, "inc", "%.0lf", 15, 321, kIncId},
      {kCountDifference, "Difference Count Values", 0, 0, 0, "inc", "%.0lf", 15, 319, kIncId},
  };
  CDynamicArray<_STRUCT_WERTE_XY> catalogue;
  for (const _STRUCT_WERTE_XY& row : rows) catalogue.Add(row);
  return catalogue;
}

// Each XYText is ten times SamplesPerDiv (15 gives 150), matching the ten divisions of
// RecordsPerScreen.
CDynamicArray<_STRUCT_WERTE_OSZI> BuildTimeBaseList() {
  const _STRUCT_WERTE_OSZI rows[] = {
      {15, "    15 Samples/Div", "    150 Samples"},
      {30, "    30 Samples/Div", "    300 Samples"},
      {60, "    60 Samples/Div", "    600 Samples"},
      {120, "  120 Samples/Div", "  1200 Samples"},
      {240, "  240 Samples/Div", "  2400 Samples"},
      {480, "  480 Samples/Div", "  4800 Samples"},
  };
  CDynamicArray<_STRUCT_WERTE_OSZI> timeBases;
  for (const _STRUCT_WERTE_OSZI& row : rows) timeBases.Add(row);
  return timeBases;
}

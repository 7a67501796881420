#include "SarnixApp/displays/measured_value_format.h"

#include <cmath>

#include "SarnixApp/displays/lcd_value_grafik.h"
#include "SarnixApp/shell/string_ex.h"

MeasuredValueFormat MeasuredValueFormat::ForMeasValue(int decimals) {
  return decimals <= 0 ? MeasuredValueFormat(11, 0) : MeasuredValueFormat(12, decimals);
}

MeasuredValueFormat MeasuredValueFormat::ForCountValue() { return MeasuredValueFormat(11, 0); }

std::optional<QString> MeasuredValueFormat::Text(double value) const {
  if (!std::isfinite(value)) return std::nullopt;
  for (int decimals = decimals_; decimals >= 0; --decimals) {
    QString text = CStringEx::Format("%+*.*f", width_, decimals, value).Text();
    if (text.size() <= CLCDValueGrafik::kTextCapacity) return text;
  }
  return std::nullopt;
}

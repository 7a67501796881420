#include "SarnixApp/scope/datenspur_rules.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "SarnixApp/shell/decimal_point.h"

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

double Clamp(double value) { return std::clamp(value, -kLargest, kLargest); }

}  // namespace

QString FormatRangeValue(double value) {
  QString text = QString::asprintf("%lf", value);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return LocalizeDecimalPoint(text);
}

std::optional<double> ParseRangeValue(const QString& text) {
  QString plain = text.trimmed();
  plain.replace(QLocale::system().decimalPoint(), QLatin1String("."));
  plain.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = QLocale::c().toDouble(plain, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

RangeEdit ApplyRangeTexts(const QString& minText, const QString& maxText, double storedMin, double storedMax) {
  const std::optional<double> minRead = ParseRangeValue(minText);
  const std::optional<double> maxRead = ParseRangeValue(maxText);
  RangeEdit edit;
  edit.Min = Clamp(minRead.value_or(storedMin));
  edit.Max = Clamp(maxRead.value_or(storedMax));
  if (edit.Max <= edit.Min) edit.Min = edit.Max - 1;
  if (!(edit.Min < edit.Max)) {
    edit.Min = storedMin;
    edit.Max = storedMax;
  }
  edit.Changed = edit.Min != storedMin || edit.Max != storedMax;
  // A field that does not parse never shows what is stored; against the other field it counts
  // as the stored number.
  const double readMin = minRead.value_or(storedMin);
  const double readMax = maxRead.value_or(storedMax);
  edit.MinAttention = !minRead || *minRead != edit.Min || !(readMin < readMax);
  edit.MaxAttention = !maxRead || *maxRead != edit.Max || !(readMax > readMin);
  return edit;
}

double SpinMinimum(double min, double max, int delta) { return Clamp(std::min(max - 1, min + delta)); }

double SpinMaximum(double min, double max, int delta) { return Clamp(std::max(min + 1, max + delta)); }

std::optional<std::pair<double, double>> AutoSetRange(const std::vector<_STRUCT_WERTE_CALC>& records,
                                                      int valueIndex, bool timeGraph) {
  if (valueIndex == DatenspurSettings::kNoSelection) return std::nullopt;
  // The count difference of the first record has no predecessor.
  const std::size_t start = valueIndex == kCountDifference ? 1 : 0;
  if (records.size() <= start) return std::nullopt;
  double min = records[start].Value(valueIndex);
  double max = min;
  for (std::size_t i = start + 1; i < records.size(); ++i) {
    min = std::min(min, records[i].Value(valueIndex));
    max = std::max(max, records[i].Value(valueIndex));
  }
  if (max == min) {
    max += 0.1;
    min -= 0.1;
  }
  const double middle = (min + max) / 2;
  const double factor = timeGraph ? 1.5 : 1.0;
  double lo = middle - (middle - min) * factor;
  double hi = middle + (max - middle) * factor;
  const double scale = std::pow(10.0, 2 - std::floor(std::log10(hi - lo)));
  lo = std::ceil(lo * scale) / scale;
  hi = std::floor(hi * scale) / scale;
  return std::pair{lo, hi};
}

int RescaleTrackPos(int trackPos, int newHeight, int oldHeight) {
  if (newHeight <= 0 || oldHeight <= 0) return trackPos;
  const std::int64_t product = static_cast<std::int64_t>(trackPos) * newHeight;
  const double scaled = static_cast<double>(product) / oldHeight;
  return static_cast<int>(std::clamp(std::round(scaled), static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

bool WantsXYCircles(const OsziChannelSettings& settings, const CDynamicArray<_STRUCT_WERTE_XY>& catalogue) {
  if (settings.GraphMode != OsziChannelSettings::kXYGraph) return false;
  return std::ranges::any_of(settings.Tracks[OsziChannelSettings::kXYGraph], [&catalogue](const DatenspurSettings& track) {
    return track.Show != 0 && catalogue.GetAt(track.ListPosX).FixedRange != 0 &&
           catalogue.GetAt(track.ListPosY).FixedRange != 0;
  });
}

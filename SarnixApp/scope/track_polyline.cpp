#include "SarnixApp/scope/track_polyline.h"

#include <algorithm>
#include <cmath>

namespace {

// A column's first and last point and its top and bottom.
constexpr std::size_t kMostKeptPerColumn = 4;

// std::floor without the library call it costs where the processor has no rounding instruction.
float Floor(float value) {
  constexpr float kWholeFrom = 8388608.0f;  // 2^23: from here on every float is a whole number
  if (!(std::fabs(value) < kWholeFrom)) return value;  // NaN too
  const auto truncated = static_cast<float>(static_cast<int>(value));
  return truncated > value ? truncated - 1.0f : truncated;
}

}  // namespace

int TrackPolyline(std::span<const TrackPoint> points, std::span<QPointF> line) {
  int length = 0;
  float previousRow = 0;
  const auto put = [&](float column, float row) {
    line[length++] = QPointF(column + 0.5, row + 0.5);
    previousRow = row;
  };
  std::size_t first = 0;
  while (first < points.size()) {
    const float column = Floor(points[first].X);
    std::size_t next = first + 1;
    while (next < points.size() && Floor(points[next].X) == column) ++next;
    if (next - first <= kMostKeptPerColumn) {
      for (std::size_t i = first; i < next; ++i) put(column, Floor(points[i].Y));
    } else {
      const float firstRow = Floor(points[first].Y);
      const float lastRow = Floor(points[next - 1].Y);
      float top = firstRow;
      float bottom = firstRow;
      for (std::size_t i = first + 1; i < next; ++i) {
        const float row = Floor(points[i].Y);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
      // The line must reach the column's top and bottom; in which order does not change the pixels.
      put(column, firstRow);
      for (const float end : {top, bottom}) {
        if (end != firstRow && end != lastRow) put(column, end);
      }
      if (lastRow != previousRow) put(column, lastRow);
    }
    first = next;
  }
  return length;
}

#include "SarnixApp/scope/track_columns.h"

#include <algorithm>
#include <cmath>

namespace {

// std::floor without the library call it costs where the processor has no rounding instruction.
float Floor(float value) {
  constexpr float kWholeFrom = 8388608.0f;  // 2^23: from here on every float is a whole number
  if (!(std::fabs(value) < kWholeFrom)) return value;  // NaN too
  const auto truncated = static_cast<float>(static_cast<int>(value));
  return truncated > value ? truncated - 1.0f : truncated;
}

}  // namespace

int TrackColumns(std::span<const TrackPoint> points, std::span<ColumnRun> runs) {
  if (points.empty()) return 0;
  int count = 0;
  const auto start = [](const TrackPoint& point) {
    const float row = Floor(point.Y);
    return ColumnRun{Floor(point.X), row, row, row, row};
  };
  ColumnRun run = start(points[0]);
  for (const TrackPoint& point : points.subspan(1)) {
    // A point that is not a number never equals a column and stays a run of its own.
    if (Floor(point.X) == run.Column) {
      const float row = Floor(point.Y);
      run.Last = row;
      run.Top = std::min(run.Top, row);
      run.Bottom = std::max(run.Bottom, row);
    } else {
      runs[count++] = run;
      run = start(point);
    }
  }
  runs[count++] = run;
  return count;
}

// A track as the pixel columns it runs through, in the order it runs. Consecutive points that fall
// into one pixel column make one run: where the run enters and leaves the column, and the highest
// and lowest pixel it reaches there. A line through the centres of every point's pixel touches the
// run's column from its top to its bottom (lines within a column are vertical) and joins the
// neighbouring runs from the pixel it leaves at to the next run's first: drawing the runs touches
// the same pixels with far fewer lines, at most two per column.
#pragma once

#include <span>

#include "SarnixApp/scope/oszi_settings.h"

// Pixel column and row numbers (whole numbers, or not a number where a point was not).
struct ColumnRun {
  float Column = 0;
  float First = 0;
  float Last = 0;
  float Top = 0;
  float Bottom = 0;
};

// Writes the runs of `points` (plot coordinates) into `runs` (room for one run per point) and
// returns how many there are.
int TrackColumns(std::span<const TrackPoint> points, std::span<ColumnRun> runs);

// The polyline an antialiased track is drawn with. Its points sit at pixel centres, and where more
// than four consecutive points fall into one pixel column only those that decide which pixels the
// line touches are kept: the first, the last, and the column's top and bottom where the first and
// last are not. Lines between centres of one column are vertical, so together they touch the column
// from its top to its bottom whichever way they run; the kept points touch the same span and join
// the neighbouring columns at the same pixels. A dense track draws with far fewer lines.
#pragma once

#include <QPointF>
#include <span>

#include "SarnixApp/scope/oszi_settings.h"

// Writes the polyline into `line` (room for one point per input point) and returns its length.
int TrackPolyline(std::span<const TrackPoint> points, std::span<QPointF> line);

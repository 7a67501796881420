// Draws the oscilloscope's tracks straight into an image's pixels, far faster than the painter's
// general stroker for the thousands of short segments of a dense track: lines one device pixel
// wide through pixel centres, antialiased (each pixel on the way gets the share of the line that
// falls into it across the line's main direction) or aliased (the nearest pixel), and points as
// squares of one plot pixel.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <cmath>
#include <span>

#include "SarnixApp/scope/oszi_settings.h"
#include "SarnixApp/scope/track_columns.h"

class TrackRaster {
 public:
  // `image` is Format_RGB32 or Format_ARGB32_Premultiplied and has the device pixel ratio the
  // plot is shown at; nothing is drawn outside `clip` (plot coordinates).
  TrackRaster(QImage& image, const QRect& clip, bool antialias);

  // A line through the centres of the pixels of a track's column runs: each run's column from its
  // top to its bottom, and from where it leaves to where the next one enters.
  void Columns(std::span<const ColumnRun> runs, QRgb colour);
  // A square of one plot pixel at each point (its top-left corner, plot coordinates).
  void Squares(std::span<const TrackPoint> points, QRgb colour);

 private:
  // A vertical line between two device pixel centres (whole device pixel numbers).
  void Vertical(double x, double y0, double y1);
  // A line between two device pixel centres (device pixel numbers, not necessarily whole).
  void Segment(double x0, double y0, double x1, double y1);
  // Pixel by pixel along the line's main direction, x when `kXMajor`.
  template <bool kXMajor>
  void Walk(double majorStart, double minorStart, double majorEnd, double minorEnd);
  // `coverage` runs from 0 (untouched) to 256 (covered).
  void Blend(int x, int y, unsigned coverage);
  // The device pixel that holds the plot pixel's centre.
  double Device(double plotPixel) const { return scale_ == 1 ? plotPixel : std::floor((plotPixel + 0.5) * scale_); }

  uchar* bits_;
  qsizetype bytesPerLine_;
  double scale_;  // device pixels per plot pixel
  int left_;      // the clip in device pixels, right and bottom exclusive
  int top_;
  int right_;
  int bottom_;
  bool antialias_;
  QRgb colour_ = 0;
};

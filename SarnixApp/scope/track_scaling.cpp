/*
 * Turns a channel's settings and the plot's size into each track's scale and offset, then uses
 * them to turn calculated records into pixel positions. ComputeTrackScaling has to run first,
 * because GenerateTrackPoints reads ScaleX, ScaleY, OffsetX and OffsetY back from the same
 * ChannelTrackPoints. A pixel is always the value times the scale plus the offset. Whether
 * GraphMode is the X/Y graph alone decides which track list and which formulas apply.
 */
#include "SarnixApp/scope/track_scaling.h"

#include <algorithm>

namespace {

constexpr int kDivisionsPerScreen = 10;
constexpr double kLabelStripHeight = 20.0;  // axis labels below the plot
constexpr double kXYMargin = 50.0;           // around the square of the X/Y graph

bool IsXYGraph(const OsziChannelSettings& settings) {
  return settings.GraphMode == OsziChannelSettings::kXYGraph;
}

// Tracks is indexed by graph mode, so the time graph and the X/Y graph each keep their own track
// settings.
const auto& CurrentTracks(const OsziChannelSettings& settings) {
  return settings.Tracks[IsXYGraph(settings) ? OsziChannelSettings::kXYGraph
                                             : OsziChannelSettings::kTimeGraph];
}

// Example: height 420 gives h = 400, and MinX -750 with MaxX 750 gives range 1500, so ScaleY =
// -400/1500 and OffsetY = 200 + TrackPos. MaxX then lands on TrackPos and MinX on 400 + TrackPos.
// The scale is negative because pixel rows grow downward.
void ScaleTimeTrack(const DatenspurSettings& track, double width, double height, int records,
                    DatenspurPoints& points) {
  const double h = height - kLabelStripHeight;
  const double range = track.MaxX - track.MinX;
  points.OffsetX = 0.0;
  points.OffsetY = h * track.MaxX / range + track.TrackPos;
  points.ScaleX = width / records;
  points.ScaleY = -h / range;
  points.ValuePerDiv = range / kDivisionsPerScreen;
}

// The side is the smaller of the inner width and height, so both axes get the same pixels per
// unit. The offsets put the middle of each range, (Max + Min) / 2, exactly at the middle of the
// inner area.
void ScaleXYTrack(const DatenspurSettings& track, double width, double height,
                  DatenspurPoints& points) {
  const double w = width - 2 * kXYMargin;
  const double h = height - 2 * kXYMargin - kLabelStripHeight;
  const double side = std::min(w, h);
  const double rangeX = track.MaxX - track.MinX;
  const double rangeY = track.MaxY - track.MinY;
  points.OffsetX = w / 2 + kXYMargin - (track.MaxX + track.MinX) * side / (rangeX * 2);
  points.OffsetY = h / 2 + kXYMargin + (track.MaxY + track.MinY) * side / (rangeY * 2);
  points.ScaleX = side / rangeX;
  points.ScaleY = -side / rangeY;
}

// "No value selected", and an index that a damaged document could carry, draw at 0, so a track
// never reads outside its record.
double ValueOf(const _STRUCT_WERTE_CALC& record, int valueIndex) {
  return valueIndex >= 0 && valueIndex <= kCountDifference ? record.Value(valueIndex) : 0.0;
}

float Pixel(double value, double scale, double offset) {
  return static_cast<float>(value * scale + offset);
}

}  // namespace

// For example, a TimeBase of 60 in the time graph gives 600 records per screen.
int RecordsPerScreen(const OsziChannelSettings& settings) {
  return kDivisionsPerScreen * (IsXYGraph(settings) ? settings.XYDepth : settings.TimeBase);
}

void ComputeTrackScaling(const OsziChannelSettings& settings, const PlotRect& plot,
                         ChannelTrackPoints& tracks) {
  const auto& trackSettings = CurrentTracks(settings);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    if (IsXYGraph(settings)) {
      ScaleXYTrack(trackSettings[t], plot.Width, plot.Height, tracks[t]);
    } else {
      ScaleTimeTrack(trackSettings[t], plot.Width, plot.Height, RecordsPerScreen(settings),
                     tracks[t]);
    }
  }
}

void GenerateTrackPoints(const _STRUCT_WERTE_CALC* records, int count,
                         const OsziChannelSettings& settings, ChannelTrackPoints& tracks) {
  // A negative count gives no points, and one beyond kMaxPoints fills the point array without
  // writing past it.
  const int n = std::clamp(count, 0, static_cast<int>(DatenspurPoints::kMaxPoints));
  const bool xyGraph = IsXYGraph(settings);
  const auto& trackSettings = CurrentTracks(settings);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const DatenspurSettings& track = trackSettings[t];
    // A hidden track's PointCount is left alone, so it still matches the points that track already
    // holds.
    if (!track.Show) continue;
    DatenspurPoints& points = tracks[t];
    // The time graph plots ValueX against the record's place on the screen.
    const int yIndex = xyGraph ? track.ValueY : track.ValueX;
    for (int j = 0; j < n; ++j) {
      // In the time graph, x is the record's index, which ScaleX spreads over one screen's width.
      const double x = xyGraph ? ValueOf(records[j], track.ValueX) : j;
      points.Points[j] = {Pixel(x, points.ScaleX, points.OffsetX),
                          Pixel(ValueOf(records[j], yIndex), points.ScaleY, points.OffsetY)};
    }
    // Set after all n points are written, and also when n is 0, which empties the track.
    points.PointCount = n;
  }
}

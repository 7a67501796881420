// How a channel's calculated values become pixels of the oscilloscope's plot area: the scale and
// offset of each track for the plot's size, and the track points made with them.
#pragma once

#include <array>

#include "SarnixApp/scope/convert_record.h"
#include "SarnixApp/scope/oszi_settings.h"

// The eight tracks' points of one channel, as the document holds them.
using ChannelTrackPoints = std::array<DatenspurPoints, OsziChannelSettings::kTrackCount>;

// The plot area in pixels; only its size enters the scaling.
struct PlotRect {
  float X = 0.0f;
  float Y = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;

  bool operator==(const PlotRect&) const = default;
};

// A screen spans ten divisions of the current graph mode's samples per division.
int RecordsPerScreen(const OsziChannelSettings& settings);

// Writes ScaleX, ScaleY, OffsetX, OffsetY (and in the time graph ValuePerDiv) of all eight tracks,
// shown or not, from the current graph mode's ranges.
// Time graph: a track's MaxX lies at the top and MinX at the bottom of the plot above the 20-pixel
// label strip, both moved down by TrackPos; one screen of records spans the full width.
// X/Y graph: each axis' range fills a square centred in the plot, inside a 50-pixel margin and
// above the label strip.
void ComputeTrackScaling(const OsziChannelSettings& settings, const PlotRect& plot,
                         ChannelTrackPoints& tracks);

// Replaces the points of every shown track of the current graph mode by one point per record,
// with the scaling held in `tracks`; hidden tracks keep the points they had. `count` beyond the
// points a track holds is cut.
void GenerateTrackPoints(const _STRUCT_WERTE_CALC* records, int count,
                         const OsziChannelSettings& settings, ChannelTrackPoints& tracks);

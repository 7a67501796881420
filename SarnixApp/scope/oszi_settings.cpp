#include "SarnixApp/scope/oszi_settings.h"

#include <cmath>

OsziChannelSettings::TrackTable OsziChannelSettings::NewDocumentTracks() {
  TrackTable tracks;
  for (std::size_t mode = 0; mode < kGraphModeCount; ++mode) {
    for (std::size_t track = 0; track < kTrackCount; ++track) {
      DatenspurSettings& settings = tracks[mode][track];
      settings.DrawMode =
          mode == kXYGraph ? DatenspurSettings::kDrawPoints : DatenspurSettings::kDrawLines;
      settings.Colour = kTrackColours[track];
    }
  }
  return tracks;
}

namespace {

constexpr std::int32_t kLastValueIndex = 14;    // the count difference
constexpr std::int32_t kLastListPosition = 13;  // the catalogue's 14 entries

template <class T>
bool Replace(T& field, bool valid, T newValue) {
  if (valid) return false;
  field = newValue;
  return true;
}

bool IsChoice(std::int32_t value, std::int32_t last) {
  return value >= DatenspurSettings::kNoSelection && value <= last;
}

// Both limits go together: replacing one alone could leave min ≥ max.
bool ReplaceRange(double& min, double& max, double newMin, double newMax) {
  const bool valid = std::isfinite(min) && std::isfinite(max) && min < max && std::isfinite(max - min);
  if (valid) return false;
  min = newMin;
  max = newMax;
  return true;
}

bool ReplaceInvalidTrackFields(DatenspurSettings& track, const DatenspurSettings& fresh) {
  bool replaced = false;
  replaced |= Replace(track.DrawMode,
                      track.DrawMode == DatenspurSettings::kDrawLines || track.DrawMode == DatenspurSettings::kDrawPoints,
                      fresh.DrawMode);
  replaced |= Replace(track.ValueX, IsChoice(track.ValueX, kLastValueIndex), fresh.ValueX);
  replaced |= Replace(track.ListPosX, IsChoice(track.ListPosX, kLastListPosition), fresh.ListPosX);
  replaced |= Replace(track.ValueY, IsChoice(track.ValueY, kLastValueIndex), fresh.ValueY);
  replaced |= Replace(track.ListPosY, IsChoice(track.ListPosY, kLastListPosition), fresh.ListPosY);
  replaced |= ReplaceRange(track.MinX, track.MaxX, fresh.MinX, fresh.MaxX);
  replaced |= ReplaceRange(track.MinY, track.MaxY, fresh.MinY, fresh.MaxY);
  return replaced;
}

bool IsSamplesPerDiv(std::int32_t value) {
  return value >= 1 && value <= OsziChannelSettings::kMaxSamplesPerDiv;
}

}  // namespace

bool OsziChannelSettings::ReplaceInvalidFields() {
  const OsziChannelSettings fresh;
  bool replaced = false;
  replaced |= Replace(GraphMode, GraphMode == kTimeGraph || GraphMode == kXYGraph, fresh.GraphMode);
  replaced |= Replace(TimeBase, IsSamplesPerDiv(TimeBase), fresh.TimeBase);
  replaced |= Replace(XYDepth, IsSamplesPerDiv(XYDepth), fresh.XYDepth);
  for (std::size_t mode = 0; mode < kGraphModeCount; ++mode) {
    for (std::size_t track = 0; track < kTrackCount; ++track) {
      replaced |= ReplaceInvalidTrackFields(Tracks[mode][track], fresh.Tracks[mode][track]);
    }
  }
  return replaced;
}

#include "SarnixApp/scope/oszi_settings.h"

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

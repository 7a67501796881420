// The oscilloscope settings of one channel as the document keeps and saves them, and the track
// points the value calculation fills and the drawing shows. Plain data: a default-constructed
// object holds the values of a new document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One data track in one graph mode.
struct DatenspurSettings {
  static constexpr std::int32_t kDrawLines = 0;
  static constexpr std::int32_t kDrawPoints = 1;
  static constexpr std::int32_t kNoSelection = -1;  // for ValueX, ListPosX, ValueY, ListPosY

  std::int32_t Show = 0;
  std::int32_t DrawMode = kDrawLines;
  std::int32_t ValueX = kNoSelection;    // value index; in the time graph the plotted value
  std::int32_t ListPosX = kNoSelection;  // catalogue position of that selection
  double MinX = -1000.0;
  double MaxX = 1000.0;
  std::int32_t ValueY = kNoSelection;  // X/Y graph only
  std::int32_t ListPosY = kNoSelection;
  double MinY = -1000.0;
  double MaxY = 1000.0;
  std::int32_t TrackPos = 0;  // vertical pixel offset of a time-graph track
  std::uint32_t Colour = 0;   // COLORREF 0x00BBGGRR

  bool operator==(const DatenspurSettings&) const = default;
};

// The oscilloscope of one channel: graph mode, display switches and each graph mode's own tracks.
struct OsziChannelSettings {
  static constexpr std::int32_t kTimeGraph = 0;
  static constexpr std::int32_t kXYGraph = 1;
  static constexpr std::size_t kGraphModeCount = 2;
  static constexpr std::size_t kTrackCount = 8;
  // Indexed [graph mode][track].
  using TrackTable = std::array<std::array<DatenspurSettings, kTrackCount>, kGraphModeCount>;

  // A new document's colour of each track, the same in both graph modes (COLORREF 0x00BBGGRR):
  // red, yellow, light green, cyan, pink, light red, light blue, orange.
  static constexpr std::array<std::uint32_t, kTrackCount> kTrackColours = {
      0x0000FF, 0x00FFFF, 0x00FF80, 0xFFFF00, 0xFF80FF, 0x8080FF, 0xFF8080, 0x0080FF};

  // A new document's tracks: hidden, nothing selected, lines in the time graph and points in the
  // X/Y graph, coloured by track number.
  static TrackTable NewDocumentTracks();

  std::int32_t GraphMode = kTimeGraph;
  std::int32_t TimeBase = 60;  // samples per division in the time graph (time-base list entry 2)
  std::int32_t XYDepth = 60;   // samples per division in the X/Y graph
  std::int32_t AccuActive = 0;
  std::int32_t AccuReset = 0;  // request to clear the accumulation image; the drawing consumes it
  std::int32_t XYCircles = 0;  // derived by the oscilloscope dialog
  std::int32_t ShowLegend = 1;
  std::int32_t Antialias = 0;
  TrackTable Tracks = NewDocumentTracks();

  bool operator==(const OsziChannelSettings&) const = default;

  // The largest samples per division: ten divisions fill a track's points exactly.
  static constexpr std::int32_t kMaxSamplesPerDiv = 480;
  // Puts a new document's value in place of every field the oscilloscope cannot work with (a
  // graph mode, time base or value index out of range, a range that is not finite or has no
  // span); valid settings stay as they are. Returns whether something was replaced.
  bool ReplaceInvalidFields();
};

// One point of a track in pixels of the plot area.
struct TrackPoint {
  float X = 0.0f;
  float Y = 0.0f;
};

// The points of one track, shared by both graph modes, with the scaling they were drawn with.
struct DatenspurPoints {
  // The largest screen: 10 divisions of 480 samples.
  static constexpr std::size_t kMaxPoints = 4800;

  std::array<TrackPoint, kMaxPoints> Points{};
  std::int32_t PointCount = 0;
  double ScaleX = 0.0;
  double ScaleY = 0.0;
  double OffsetX = 0.0;
  double OffsetY = 0.0;
  double ValuePerDiv = 0.0;
};

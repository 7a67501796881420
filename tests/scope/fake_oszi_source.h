// A channel for the oscilloscope picture without a document: settings, snapshots and states the
// test sets, live track points it writes, and a record of the windows and single records read.
#pragma once

#include <memory>
#include <vector>

#include "SarnixApp/scope/oszi_view_source.h"

class FakeOsziSource : public OsziViewSource {
 public:
  FakeOsziSource() : live(std::make_unique<ChannelTrackPoints>()) {}

  OsziChannelSettings& Settings() override { return settings; }
  const CDynamicArray<_STRUCT_WERTE_XY>& Catalogue() const override { return catalogue; }
  int RecordCount() const override { return count; }
  int WritePosition() const override { return writePosition; }
  int MaxSampleCount() const override { return maxSampleCount; }
  bool MeasurementActive() const override { return measuring; }
  bool ChipReady() const override { return chipReady; }
  bool PacketsLost() const override { return packetsLost; }
  bool MakerMode() const override { return makerMode; }
  void ComputeTrackScaling(const PlotRect&, bool frozen) override { lastFrozen = frozen; }
  void CopyLiveTracks(ChannelTrackPoints& out) const override { out = *live; }
  void LoadWindow(int first, ChannelTrackPoints& out) override {
    windowsLoaded.push_back(first);
    out = *live;
  }
  bool LoadSingle(int index) override {
    singlesLoaded.push_back(index);
    return singleReadable;
  }
  _STRUCT_WERTE_CALC CursorRecord() const override { return cursorRecord; }

  // Track `track` as a line from (x0, y) to (x1, y), one point per pixel, shown in the current mode.
  void HorizontalTrack(std::size_t track, int x0, int x1, float y) {
    DatenspurPoints& points = (*live)[track];
    points.PointCount = 0;
    for (int x = x0; x <= x1; ++x) points.Points[points.PointCount++] = {static_cast<float>(x), y};
    DatenspurSettings& shown = settings.Tracks[settings.GraphMode][track];
    shown.Show = 1;
    shown.ValueX = 0;
    shown.ListPosX = 0;
  }

  OsziChannelSettings settings;
  CDynamicArray<_STRUCT_WERTE_XY> catalogue = BuildValueCatalogue();
  int count = 0;
  int writePosition = 0;
  int maxSampleCount = 1000000;
  bool measuring = true;
  bool chipReady = true;
  bool packetsLost = false;
  bool makerMode = false;
  bool singleReadable = true;
  bool lastFrozen = false;
  _STRUCT_WERTE_CALC cursorRecord{};
  std::unique_ptr<ChannelTrackPoints> live;
  std::vector<int> windowsLoaded;
  std::vector<int> singlesLoaded;
};

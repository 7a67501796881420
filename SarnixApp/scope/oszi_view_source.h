// What the oscilloscope picture of one channel reads and asks for: the channel's settings, the
// recording's snapshots and states, and the value calculation's points and records. The dialog
// gives the picture the document's; tests and benchmarks give it their own.
#pragma once

#include "SarnixApp/scope/convert_record.h"
#include "SarnixApp/scope/dynamic_array.h"
#include "SarnixApp/scope/oszi_settings.h"
#include "SarnixApp/scope/track_scaling.h"
#include "SarnixApp/scope/value_catalogue.h"

class OsziViewSource {
 public:
  virtual ~OsziViewSource() = default;

  // The picture clears AccuReset when it has made a new accumulation image.
  virtual OsziChannelSettings& Settings() = 0;
  virtual const CDynamicArray<_STRUCT_WERTE_XY>& Catalogue() const = 0;

  // Snapshots of the last sampling tick.
  virtual int RecordCount() const = 0;
  virtual int WritePosition() const = 0;
  virtual int MaxSampleCount() const = 0;
  virtual bool MeasurementActive() const = 0;
  // Device open and chip identified: only then are tracks and cursor drawn.
  virtual bool ChipReady() const = 0;
  virtual bool PacketsLost() const = 0;
  virtual bool MakerMode() const = 0;

  virtual void ComputeTrackScaling(const PlotRect& plot, bool frozen) = 0;
  // The points the worker made from the newest records.
  virtual void CopyLiveTracks(ChannelTrackPoints& out) const = 0;
  // Reads and converts the screen starting at logical record `first`, then copies its points.
  virtual void LoadWindow(int first, ChannelTrackPoints& out) = 0;
  // Reads the record under the cursor; false when it could not be read.
  virtual bool LoadSingle(int index) = 0;
  virtual _STRUCT_WERTE_CALC CursorRecord() const = 0;
};

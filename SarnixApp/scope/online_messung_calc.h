// The value calculation of one channel: reads the newest records of the channel's stream ring file
// on each sampling tick, and a worker thread of its own converts them into physical values and
// the channel's track points, then reports new values. Windows and single records for a view that
// is stopped or scrolled back are read and converted on the caller's thread.
//
// One lock guards the buffers, the last and cursor records and the channel's track points while
// they are written; the worker holds it for a whole batch. Everything but the worker runs on the
// user-interface thread, which is also the only thread reading the stream file and the settings.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "SarnixApp/device/raw_values.h"
#include "SarnixApp/platform/auto_reset_event.h"
#include "SarnixApp/scope/convert_record.h"
#include "SarnixApp/scope/oszi_settings.h"
#include "SarnixApp/scope/raw_record_source.h"
#include "SarnixApp/scope/track_scaling.h"

class COnlineMessungCalc {
 public:
  // Starts the worker thread at the lowest priority. Everything passed in belongs to the document
  // and outlives the object. `settings` is read on the user-interface thread only (the worker uses
  // a copy taken at each fetch); `tracks` is written under the object's lock, so read it through
  // CopyTrackPoints. `newValues` is called by the worker after each batch while it holds the lock:
  // it must only queue the news for the user-interface thread, never block or call back into this
  // object.
  COnlineMessungCalc(int channel, RawRecordSource& stream, const OsziChannelSettings& settings,
                     ChannelTrackPoints& tracks, std::function<int()> maxSampleCount,
                     std::function<void()> newValues);
  COnlineMessungCalc(const COnlineMessungCalc&) = delete;
  COnlineMessungCalc& operator=(const COnlineMessungCalc&) = delete;
  // Stops the worker and waits for it without a time-out.
  ~COnlineMessungCalc();

  // Sampling tick: reads up to one screen of the newest records before `writePosition` (the
  // snapshots taken with `recordCount` at this tick). `recordsRead` (if given) is the number read,
  // 0 on failure. A failure is remembered: the next wake-up clears the last record and all tracks.
  bool FetchNewest(int* recordsRead, int writePosition, int recordCount);
  // Hands the first `batchSize` fetched records to the worker.
  void SignalNewValues(int batchSize);

  // Frozen: the view shows a window it loaded itself, so the worker leaves the track points alone.
  void SetDrawArea(const PlotRect& plot, bool frozen);
  PlotRect GetDrawArea() const;
  // Scales all eight tracks for `plot`, then SetDrawArea. Called by the drawing before it takes
  // the points.
  void ComputeTrackScaling(const PlotRect& plot, bool frozen);

  // Reads and converts the screen starting at logical record `first` and makes the track points
  // from it, frozen or not. On a full ring the window starts no earlier than record 100, because
  // the oldest records are the next to be overwritten. A failed read empties all tracks.
  bool LoadOsziWindow(int first, int writePosition, int recordCount);
  // Reads and converts the record under the cursor (without a count difference).
  bool LoadSingle(int index, int writePosition);

  void CopyTrackPoints(ChannelTrackPoints& out) const;
  _STRUCT_WERTE_CALC GetCursorRecord() const;
  // The newest converted record, all zeros after a failed fetch.
  _STRUCT_WERTE_CALC GetLastRecord() const;
  // The records the shown screen was made from: the loaded window while frozen, else the newest
  // batch; only those converted, at most one screen.
  std::vector<_STRUCT_WERTE_CALC> GetAutoSetRecords() const;

 private:
  void Run();
  void ProcessBatch();
  bool LoadWindow(int first, int writePosition, int recordCount);
  void PrepareBuffers();
  void ResizeBuffers(int recordCount);
  void ClearTracks();
  int Capacity() const { return static_cast<int>(Raw.size()); }
  int LogicalEnd(int writePosition, int recordCount) const;

  const int Channel;
  RawRecordSource& Stream;
  const OsziChannelSettings& Settings;
  ChannelTrackPoints& Tracks;
  const std::function<int()> MaxSampleCount;
  const std::function<void()> NewValues;

  mutable std::mutex Lock;
  // Guarded by Lock. Each buffer holds one screen of records.
  std::vector<_STRUCT_ROHWERTE> Raw;        // the newest records, fetched for the worker
  std::vector<_STRUCT_WERTE_CALC> Calc;     // converted by the worker
  std::vector<_STRUCT_ROHWERTE> WindowRaw;  // kept apart from Raw, so a window read cannot
                                            // replace a batch the worker has not taken yet
  std::vector<_STRUCT_WERTE_CALC> Window;
  _STRUCT_WERTE_CALC LastRecord{};
  _STRUCT_WERTE_CALC CursorRecord{};
  OsziChannelSettings SettingsInUse;
  bool DataValid = false;
  bool Frozen = false;
  PlotRect DrawArea;
  int BatchSize = 0;
  int CalcCount = 0;    // records of Calc converted by the last batch
  int WindowCount = 0;  // records of Window converted by the last window read

  AutoResetEvent QuitEvent;
  AutoResetEvent WakeEvent;
  std::thread Worker;  // last: starts once everything above exists
};

#include "SarnixApp/scope/online_messung_calc.h"

#include <algorithm>
#include <utility>

#include "SarnixApp/platform/thread_priority.h"

namespace {

// The oldest records of a full ring, which the next appends overwrite first, are never shown.
constexpr int kOverwrittenNext = 100;

}  // namespace

COnlineMessungCalc::COnlineMessungCalc(int channel, RawRecordSource& stream,
                                       const OsziChannelSettings& settings,
                                       ChannelTrackPoints& tracks,
                                       std::function<int()> maxSampleCount,
                                       std::function<void()> newValues)
    : Channel(channel),
      Stream(stream),
      Settings(settings),
      Tracks(tracks),
      MaxSampleCount(std::move(maxSampleCount)),
      NewValues(std::move(newValues)),
      Worker([this] { Run(); }) {}

COnlineMessungCalc::~COnlineMessungCalc() {
  QuitEvent.Set();
  Worker.join();
}

void COnlineMessungCalc::Run() {
  LowerCurrentThreadPriority();
  // The quit event comes first, so a stream of wake-ups cannot keep the worker from ending.
  while (WaitForEither(QuitEvent, WakeEvent) == 1) {
    {
      std::lock_guard lock(Lock);
      ProcessBatch();
    }
    // Told with the lock released: the dialogs it wakes take their values under that lock.
    NewValues();
  }
}

void COnlineMessungCalc::ProcessBatch() {
  if (!DataValid) {
    LastRecord = {};
    CalcCount = 0;
    ClearTracks();
    return;
  }
  for (int i = 0; i < BatchSize; ++i) {
    const _STRUCT_WERTE_CALC& previous = i == 0 ? LastRecord : Calc[i - 1];
    ConvertRecord(Channel, Raw[i], Calc[i], &previous);
  }
  CalcCount = BatchSize;
  if (BatchSize > 0) LastRecord = Calc[BatchSize - 1];
  if (!Frozen) GenerateTrackPoints(Calc.data(), BatchSize, SettingsInUse, Tracks);
}

bool COnlineMessungCalc::FetchNewest(int* recordsRead, int writePosition, int recordCount) {
  std::lock_guard lock(Lock);
  if (recordsRead) *recordsRead = 0;
  PrepareBuffers();
  const int count = std::min(Capacity(), LogicalEnd(writePosition, recordCount));
  int read = 0;
  DataValid = Stream.ReadNewest(Raw.data(), count, &read, writePosition);
  if (DataValid && recordsRead) *recordsRead = read;
  return DataValid;
}

void COnlineMessungCalc::SignalNewValues(int batchSize) {
  {
    std::lock_guard lock(Lock);
    BatchSize = std::clamp(batchSize, 0, Capacity());
  }
  WakeEvent.Set();
}

void COnlineMessungCalc::SetDrawArea(const PlotRect& plot, bool frozen) {
  std::lock_guard lock(Lock);
  DrawArea = plot;
  Frozen = frozen;
}

PlotRect COnlineMessungCalc::GetDrawArea() const {
  std::lock_guard lock(Lock);
  return DrawArea;
}

void COnlineMessungCalc::ComputeTrackScaling(const PlotRect& plot, bool frozen) {
  {
    // Under the lock, since the worker reads the scaling while it makes points.
    std::lock_guard lock(Lock);
    ::ComputeTrackScaling(Settings, plot, Tracks);
  }
  SetDrawArea(plot, frozen);
}

bool COnlineMessungCalc::LoadOsziWindow(int first, int writePosition, int recordCount) {
  if (recordCount == MaxSampleCount() && first < kOverwrittenNext) first = kOverwrittenNext;
  return LoadWindow(first, writePosition, recordCount);
}

bool COnlineMessungCalc::LoadWindow(int first, int writePosition, int recordCount) {
  std::lock_guard lock(Lock);
  PrepareBuffers();
  const int count = std::min(Capacity(), LogicalEnd(writePosition, recordCount) - first);
  WindowCount = 0;
  if (!Stream.ReadAt(first, WindowRaw.data(), count, writePosition, true)) {
    ClearTracks();
    return false;
  }
  WindowCount = std::max(0, count);
  for (int i = 0; i < count; ++i) {
    ConvertRecord(Channel, WindowRaw[i], Window[i], i == 0 ? nullptr : &Window[i - 1]);
  }
  GenerateTrackPoints(Window.data(), count, SettingsInUse, Tracks);
  return true;
}

bool COnlineMessungCalc::LoadSingle(int index, int writePosition) {
  _STRUCT_ROHWERTE raw;
  if (!Stream.ReadAt(index, &raw, 1, writePosition, false)) return false;
  std::lock_guard lock(Lock);
  ConvertRecord(Channel, raw, CursorRecord, nullptr);
  return true;
}

void COnlineMessungCalc::CopyTrackPoints(ChannelTrackPoints& out) const {
  std::lock_guard lock(Lock);
  out = Tracks;
}

_STRUCT_WERTE_CALC COnlineMessungCalc::GetCursorRecord() const {
  std::lock_guard lock(Lock);
  return CursorRecord;
}

_STRUCT_WERTE_CALC COnlineMessungCalc::GetLastRecord() const {
  std::lock_guard lock(Lock);
  return LastRecord;
}

std::vector<_STRUCT_WERTE_CALC> COnlineMessungCalc::GetAutoSetRecords() const {
  std::lock_guard lock(Lock);
  const std::vector<_STRUCT_WERTE_CALC>& records = Frozen ? Window : Calc;
  // Only what was converted: a resized buffer holds zeros behind the valid records.
  const auto valid = static_cast<std::size_t>(std::min(Frozen ? WindowCount : CalcCount, static_cast<int>(records.size())));
  return {records.begin(), records.begin() + static_cast<std::ptrdiff_t>(valid)};
}

// The buffers follow the screen size of the current settings, and the worker gets the settings it
// makes points with; both on the user-interface thread, under the lock.
void COnlineMessungCalc::PrepareBuffers() {
  ResizeBuffers(RecordsPerScreen(Settings));
  SettingsInUse = Settings;
}

void COnlineMessungCalc::ResizeBuffers(int recordCount) {
  // A damaged setting must not allocate more than the largest screen.
  recordCount = std::clamp(recordCount, 0, static_cast<int>(DatenspurPoints::kMaxPoints));
  if (recordCount == Capacity()) return;
  const auto size = static_cast<std::size_t>(recordCount);
  Raw.assign(size, {});
  Calc.assign(size, {});
  WindowRaw.assign(size, {});
  Window.assign(size, {});
  BatchSize = 0;  // a batch fetched into the old buffers is gone
}

void COnlineMessungCalc::ClearTracks() {
  for (DatenspurPoints& track : Tracks) track.PointCount = 0;
}

// One past the newest logical record: the write position while the ring has not wrapped, the
// record count once it is full.
int COnlineMessungCalc::LogicalEnd(int writePosition, int recordCount) const {
  return recordCount < MaxSampleCount() ? writePosition : recordCount;
}

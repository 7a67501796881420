/*
 * CTalqDoc runs the recording of two channels. On the window thread, a timer per channel triggers
 * that channel's worker thread, which reads a batch of samples from the adapter and appends it to
 * the channel's stream ring file. The timer handler then snapshots the ring's count and write
 * position and has the channel's calculation fetch the newest records. Workers never touch views:
 * they post messages to the MessageTarget, whose handlers update views and dialogs, stop measuring
 * when a write fails and report read failures. The document also loads, saves and names its
 * DocumentData, and CreateMessageWindow must run before sampling starts, because the timers and
 * window_ exist only after it.
 */
#include "SarnixApp/acquisition/talq_doc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/platform/thread_priority.h"

namespace {

// This is a sentinel for the read count: a count that still holds it after FetchNewest signals no
// new values.
constexpr int kNoCount = INT_MAX;

}  // namespace

CTalqDoc::CTalqDoc(CTalqModell& model, CStreamRingFile (&streams)[2], SettingsBlock& settings,
                   AcquisitionState& state)
    : model_(model),
      streams_(streams),
      settings_(settings),
      state_(state),
      tracks_(std::make_unique<std::array<ChannelTracks, 2>>()) {
  // Each calculation gets its channel's ring, settings and tracks. It asks for the capacity
  // through a lambda, so a changed MaxSampleCount reaches it, and it reports new values through
  // PostNewValues.
  for (int channel : {0, 1}) {
    calculation_[channel] = std::make_unique<COnlineMessungCalc>(
        channel, streams_[channel], data_.OsziSettings[channel], tracks_->at(channel),
        [this] { return settings_.MaxSampleCount; }, [this] { PostNewValues(); });
  }
  // The workers start last, once every calculation exists, and they stay idle until a trigger or a
  // stop is set.
  for (int channel : {0, 1}) workers_[channel] = std::thread([this, channel] { AcquisitionThread(channel); });
}

CTalqDoc::~CTalqDoc() {
  // The workers are stopped and joined first, so no thread still appends or posts while the
  // timers, the calculations and the message window are torn down.
  for (int channel : {0, 1}) {
    stop_[channel].Set();
    if (workers_[channel].joinable()) workers_[channel].join();
  }
  timers_.reset();
  for (auto& calculation : calculation_) calculation.reset();
  // window_ is cleared before its owner is destroyed, so a later PostToWindow finds null rather
  // than a dead target.
  window_ = nullptr;
  windowOwner_.reset();
}

bool CTalqDoc::CreateMessageWindow() {
  // A second call keeps the existing window and timers.
  if (windowOwner_) return true;
  windowOwner_ = std::make_unique<MessageTarget>();
  MessageTarget& window = *windowOwner_;
  window.On(msg::kDeviceStatusChanged, [this](auto, auto) { OnDeviceStatusChanged(); });
  window.On(msg::kDeviceStatusChangedThread, [this](auto, auto) { OnDeviceStatusChangedThread(); });
  window.On(msg::kNewFpgaValuesCalc, [this](auto, auto) { OnNewValuesCalc(); });
  // The channel and the errno value travel in the message's two parameters.
  window.On(msg::kStreamWriteFailed, [this](std::uintptr_t channel, std::intptr_t error) {
    OnStreamWriteFailed(static_cast<int>(channel), static_cast<int>(error));
  });
  window.On(msg::kSampleReadChanged, [this](std::uintptr_t channel, std::intptr_t status) {
    OnSampleReadChanged(static_cast<int>(channel), static_cast<d2xx::Status>(status));
  });
  timers_ = std::make_unique<WindowTimers>(&window, [this](int id) { OnTimer(id); });
  // window_ is published last, after every handler and the timers exist, so a worker posting
  // through it never reaches a half-made target.
  window_ = &window;
  return true;
}

void CTalqDoc::PostToWindow(std::string_view message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (MessageTarget* window = window_.load()) window->Post(message, wparam, lparam);
}

bool CTalqDoc::OpenStreams(std::string& error) {
  if (!::OpenStreams(streams_, settings_.StreamDirectory, model_.OpenAdapterSerial(), settings_.MaxSampleCount,
                     error)) {
    return false;
  }
  // The previous recording's counters are cleared only after both files have opened; a failed open
  // leaves them as they were.
  for (auto& failure : state_.ReadFailure) failure = 0;
  for (auto& skipped : state_.SkippedTicks) skipped = 0;
  for (auto& lost : state_.LostSamples) lost = 0;
  // The recording time starts here, in steady_clock ticks, and RecordingMilliseconds measures from
  // this point.
  recordingStart_ = std::chrono::steady_clock::now().time_since_epoch().count();
  // The snapshots are zeroed so that nothing reads positions of the files that were just emptied.
  recordCountSnapshot_ = {};
  writePositionSnapshot_ = {};
  return true;
}

bool CTalqDoc::Load(const std::filesystem::path& path, std::string& error) {
  // A copy of the data tells a file that could not be read at all apart from one that LoadDocument
  // refused after it had already changed data_.
  const DocumentData before = data_;
  DocumentLoadResult result;
  const bool loaded = LoadDocument(path, data_, result, error);
  if (loaded) {
    earlierVersion_ = result.EarlierVersion();
    pathName_ = path;
    modified_ = false;
  } else if (!(data_ == before)) {
    // A refused file leaves a new, unnamed document behind.
    earlierVersion_ = false;
    pathName_.clear();
    modified_ = false;
  }
  // A file that could not be read at all leaves the document, its name and its format as they were.
  NotifyTitleChanged();
  return loaded;
}

bool CTalqDoc::Save(const std::filesystem::path& path, std::string& error) {
  if (!SaveDocument(path, data_, error)) return false;
  earlierVersion_ = false;
  SetModifiedFlag(false);
  return true;
}

void CTalqDoc::NewDocument() {
  data_.ResetToNewDocument();
  earlierVersion_ = false;
  pathName_.clear();
  modified_ = false;
  NotifyTitleChanged();
}

void CTalqDoc::SetPathName(const std::filesystem::path& path) {
  pathName_ = path;
  NotifyTitleChanged();
}

std::string CTalqDoc::Title() const { return pathName_.empty() ? "Untitled" : pathName_.filename().string(); }

// Listeners hear only actual changes of the flag.
void CTalqDoc::SetModifiedFlag(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  NotifyTitleChanged();
}

void CTalqDoc::NotifyTitleChanged() const {
  if (titleChanged_) titleChanged_();
}

void CTalqDoc::ComputeTrackScaling(int channel, const PlotRect& plot, bool frozen) {
  calculation_.at(channel)->ComputeTrackScaling(plot, frozen);
}

const CTalqDoc::ChannelTracks& CTalqDoc::LoadOsziWindow(int channel, int first) {
  // Windows are read against the last tick's snapshot, the same state that the live values were
  // fetched from.
  calculation_.at(channel)->LoadOsziWindow(first, writePositionSnapshot_.at(channel), recordCountSnapshot_.at(channel));
  return tracks_->at(channel);
}

bool CTalqDoc::LoadOsziSingle(int channel, int index) {
  return calculation_.at(channel)->LoadSingle(index, writePositionSnapshot_.at(channel));
}

// Channel 0's timer stands for sampling as a whole, because both timers are always set and killed
// together.
bool CTalqDoc::IsSampling() const { return timers_ && timers_->IsRunning(kChannel0Timer); }

void CTalqDoc::StopSampling() {
  timers_->Kill(kChannel0Timer);
  timers_->Kill(kChannel1Timer);
}

// Only a new recording empties the stream files: a start, or a new sampling interval. A chip that
// went away or an adapter change while measuring keep what was recorded.
void CTalqDoc::OnDeviceStatusChanged() {
  // For example, a status change while sampling runs at an unchanged TimerMeasurement keeps the
  // files, while the same change with a new interval, or with sampling stopped, reopens and so
  // empties them.
  const bool sameRecording = IsSampling() && samplingInterval_ == settings_.TimerMeasurement;
  // The timers stop in every case and are set again only while channel 0's device is open and
  // measuring is on.
  StopSampling();
  if (model_.IsDeviceOpen(0) && state_.MeasurementActive) {
    std::string error;
    if (!sameRecording && !OpenStreams(error)) {
      StopMeasuringAfterFailure(error);
      return;
    }
    samplingInterval_ = settings_.TimerMeasurement;
    timers_->Set(kChannel0Timer, samplingInterval_);
    timers_->Set(kChannel1Timer, samplingInterval_);
  }
  UpdateAllViews(nullptr, kHintDeviceStatus);
  UpdateAllDialogs(nullptr, kHintDeviceStatus);
}

void CTalqDoc::OnStreamWriteFailed(int channel, int error) {
  // Later batches of the same tick fail as well; the first report stops measuring.
  if (!IsSampling()) return;
  // An error of 0 means that the append failed without reporting a system error.
  const std::string reason = error != 0 ? std::generic_category().message(error) : "the write failed";
  StopMeasuringAfterFailure("The stream file " + streams_[channel].FilePath().string() +
                            " cannot be written: " + reason + ".");
}

void CTalqDoc::OnSampleReadChanged(int channel, d2xx::Status status) {
  // Once sampling has stopped, what stopped it has been told.
  if (!sampleRead_ || !IsSampling()) return;
  // An empty message tells that reading works again.
  const std::string name = channel == 0 ? "A" : "B";
  sampleRead_(channel, status == d2xx::kOk ? std::string()
                                           : "Reading samples on channel " + name + " failed: " +
                                                 model_.ErrorText(channel, status) + " The samples are lost.");
}

void CTalqDoc::StopMeasuringAfterFailure(const std::string& why) {
  // Sampling stops before the flag and the views change, so no further tick records after the
  // failure; the callback hears the reason last.
  StopSampling();
  state_.MeasurementActive = 0;
  UpdateAllViews(nullptr, kHintDeviceStatus);
  UpdateAllDialogs(nullptr, kHintDeviceStatus);
  if (recordingFailed_) recordingFailed_(why);
}

void CTalqDoc::OnDeviceStatusChangedThread() {
  UpdateAllViews(nullptr, kHintDeviceStatus);
  UpdateAllDialogs(nullptr, kHintDeviceStatus);
}

void CTalqDoc::PostNewValues() {
  MessageTarget* window = window_.load();
  // The exchange keeps at most one new-values message queued; values from later ticks are shown
  // when that message is handled.
  if (window != nullptr && !newValuesPosted_.exchange(true)) window->Post(msg::kNewFpgaValuesCalc);
}

void CTalqDoc::OnNewValuesCalc() {
  // Cleared first: values converted while the dialogs update are posted anew.
  newValuesPosted_ = false;
  UpdateAllDialogs(nullptr, kHintNewValues, nullptr, true);
  // An already running loss timer is not restarted, so repeated losses do not stretch the notice
  // that OnTimer clears.
  if (state_.PacketsLost && !timers_->IsRunning(kPacketsLostTimer)) {
    timers_->Set(kPacketsLostTimer, kPacketsLostMilliseconds);
  }
}

void CTalqDoc::OnTimer(int id) {
  if (id == kChannel0Timer) SampleChannel(0);
  if (id == kChannel1Timer) SampleChannel(1);
  if (id == kPacketsLostTimer) {
    timers_->Kill(kPacketsLostTimer);
    state_.PacketsLost = 0;
  }
}

void CTalqDoc::SampleChannel(int channel) {
  // A tick does nothing unless measuring is on, the channel's device is open and a chip has been
  // identified.
  if (!state_.MeasurementActive || !model_.IsDeviceOpen(channel) || state_.ChipType[channel] == 0) return;
  // A non-negative limit stops triggering once the ring holds that many records; a negative limit
  // means there is none.
  if (const int limit = sampleLimit_[channel]; limit >= 0 && streams_[channel].GetRecordCount() >= limit) return;
  // A trigger still pending from the last tick means the worker is behind, so this tick counts as
  // skipped and its whole batch as lost; with a batch of 100, two skipped ticks add 200 lost
  // samples.
  if (triggerPending_[channel].exchange(true)) {
    ++state_.SkippedTicks[channel];
    state_.LostSamples[channel] += kBatchSize[channel];
  } else {
    trigger_[channel].Set();
  }
  // Taken right after the trigger: the worker's records of this tick may or may not be in it.
  recordCountSnapshot_[channel] = streams_[channel].GetRecordCount();
  writePositionSnapshot_[channel] = streams_[channel].GetWritePosition();
  int read = kNoCount;
  COnlineMessungCalc& calculation = *calculation_[channel];
  if (calculation.FetchNewest(&read, writePositionSnapshot_[channel], recordCountSnapshot_[channel]) &&
      read != kNoCount) {
    calculation.SignalNewValues(read);
  }
}

void CTalqDoc::AcquisitionThread(int channel) {
  // The loop runs at lowered priority and acquires one batch per wake-up until the wait answers 0.
  LowerCurrentThreadPriority();
  while (WaitForEither(stop_[channel], trigger_[channel]) != 0) AcquireBatch(channel);
}

std::uint32_t CTalqDoc::RecordingMilliseconds() const {
  const auto elapsed = std::chrono::steady_clock::duration(std::chrono::steady_clock::now().time_since_epoch().count() -
                                                           recordingStart_.load());
  // The time is cut to 32 bits, so it wraps after about 49.7 days; ReadSamples receives it through
  // a callback.
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void CTalqDoc::AcquireBatch(int channel) {
  // The pending flag is cleared before the read, so a tick that arrives during this batch triggers
  // another one instead of being counted as skipped.
  triggerPending_[channel] = false;
  int wanted = kBatchSize[channel];
  if (const int limit = sampleLimit_[channel]; limit >= 0) {
    // For example, a limit of 1000 with 950 records asks for at most 50 samples, and at 1000
    // records nothing is read.
    wanted = std::min(wanted, limit - streams_[channel].GetRecordCount());
  }
  if (wanted <= 0) return;
  // Zeroed, so that the record bytes the read-out leaves alone are not stack leftovers on disk.
  std::array<_STRUCT_ROHWERTE, kBatchSize[0]> records{};
  int count = wanted;
  // count goes in as the number of samples wanted and comes back as the number actually read.
  const d2xx::Status status =
      model_.ReadSamples(channel, records.data(), count, [this] { return RecordingMilliseconds(); });
  // ReadFailure keeps the last failed status; a later success does not clear it.
  if (status != d2xx::kOk) state_.ReadFailure[channel] = status;
  DebugPrintAt(kDebugSamples, "Channel %c: %d of %d samples read\r\n", channel == 0 ? 'A' : 'B', count, wanted);
  // A failure is told once when it begins, and once more when reading works again.
  if ((status == d2xx::kOk) != (lastReadStatus_[channel] == d2xx::kOk)) {
    PostToWindow(msg::kSampleReadChanged, static_cast<std::uintptr_t>(channel), static_cast<std::intptr_t>(status));
  }
  lastReadStatus_[channel] = status;
  // errno is cleared so that an Append that fails without setting it posts 0, which is then
  // reported as a plain write failure.
  errno = 0;
  if (count > 0 && !streams_[channel].Append(records.data(), count)) {
    PostToWindow(msg::kStreamWriteFailed, static_cast<std::uintptr_t>(channel), errno);
  }
  // A batch that came back short lost samples; the oscilloscope says so for a moment.
  if (count < wanted) {
    state_.PacketsLost = 1;
    state_.LostSamples[channel] += wanted - count;
  }
  // Only channel 1 reads the chip's status register after its batch.
  if (channel != 1) return;

  std::uint32_t word = 0;
  if (model_.ReadRegister32(1, chip::reg::kStat, word) != d2xx::kOk) return;
  // A module that stops answering is no longer identified: its displays blank until the next
  // identification finds it again.
  const bool silent = status == CTalqModell::kChipSilent || chip::ChipTypeFromStatusWord(word) == chip::kChipUnknown;
  // The exchange makes only the first silent batch forget the chip, and a post follows whenever
  // the status word changed or the chip was forgotten.
  const bool forgotten = silent && state_.ChipType[1].exchange(chip::kChipUnknown) != chip::kChipUnknown;
  if (state_.StatusWord[1].exchange(word) != word || forgotten) PostToWindow(msg::kDeviceStatusChangedThread);
}

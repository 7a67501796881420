// The document: the user's set-up (configuration images, oscilloscope settings) and the
// acquisition engine that samples both channels while measuring is on.
//
// Two sampling timers on the document's message target (ids 256 and 512, one per channel) wake
// one acquisition worker per channel; the workers read samples through the device model and
// append them to the channel's stream ring file, and the timer handler hands the newest records
// to the channel's value calculation. Changes are broadcast to views and dialogs with hints.
#pragma once

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/document_data.h"
#include "SarnixApp/acquisition/document_ex.h"
#include "SarnixApp/acquisition/document_file.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/device/talq_modell.h"
#include "SarnixApp/platform/auto_reset_event.h"
#include "SarnixApp/platform/window_messages.h"
#include "SarnixApp/platform/window_timers.h"
#include "SarnixApp/scope/online_messung_calc.h"
#include "SarnixApp/scope/oszi_settings.h"
#include "SarnixApp/shell/app_settings.h"

class CTalqDoc : public CDocumentEx {
 public:
  static constexpr int kChannel0Timer = 256;
  static constexpr int kChannel1Timer = 512;
  static constexpr int kPacketsLostTimer = 768;
  static constexpr int kPacketsLostMilliseconds = 100;
  static constexpr int kTrackCount = 8;
  // Records read per sampling tick: a burst on the fast MPSSE channel, one on the software SPI.
  // The smallest ring (1000 records) always holds a batch.
  static constexpr std::array<int, 2> kBatchSize = {10, 1};
  using ChannelTracks = std::array<DatenspurPoints, kTrackCount>;

  // Starts both acquisition workers; they sleep until a sampling tick wakes them.
  CTalqDoc(CTalqModell& model, CStreamRingFile (&streams)[2], SettingsBlock& settings, AcquisitionState& state);
  // Stops the workers (waiting for a read in progress), the timers and the value calculation.
  ~CTalqDoc() override;

  // Creates the message target on the calling thread (the user-interface thread); the engine
  // runs its timers and handlers there.
  bool CreateMessageWindow();
  MessageTarget* GetMessageWindow() const { return window_.load(); }
  // Whether the sampling timers run (measuring is on with an open adapter).
  bool IsSampling() const;

  // Empties and reopens both stream files; the snapshots, the read failures, the gap counts and
  // the records' time stamps restart at 0. On failure `error` says why.
  bool OpenStreams(std::string& error);
  // The channel's recording takes no more than `samples` samples (at most the ring's size);
  // negative: no limit. For a recording that must end at an exact count.
  void SetSampleLimit(int channel, int samples) { sampleLimit_.at(channel) = samples; }
  // Told on the document's thread when measuring has stopped because the recording failed (the
  // stream files cannot be opened or written); the text says why.
  void SetRecordingFailedHandler(std::function<void(const std::string&)> handler) {
    recordingFailed_ = std::move(handler);
  }
  // Told on the document's thread when reading a channel's samples begins to fail (the text says
  // why) and when it works again (an empty text); measuring goes on meanwhile.
  void SetSampleReadHandler(std::function<void(int channel, const std::string& failure)> handler) {
    sampleRead_ = std::move(handler);
  }
  // Told on the channel's worker thread with each batch right after it is appended to the stream
  // file, for those who pass samples on as they come. Set it before measuring starts; it must not
  // wait long, or the next ticks are skipped.
  using SamplesAppendedHandler = std::function<void(int channel, const _STRUCT_ROHWERTE* records, int count)>;
  void SetSamplesAppendedHandler(SamplesAppendedHandler handler) { samplesAppended_ = std::move(handler); }

  // Milliseconds since the recording started: the clock of the records' time stamps. Any thread.
  std::uint32_t RecordingMilliseconds() const;

  DocumentData& Data() { return data_; }
  const DocumentData& Data() const { return data_; }
  // The document file: a load that fails leaves the document as the file reader says (unchanged
  // for an unreadable file, reset for a refused one, which also forgets the path name); `error`
  // tells why. A load takes the path name; a load or a save clears the modified flag.
  bool Load(const std::filesystem::path& path, std::string& error);
  bool Save(const std::filesystem::path& path, std::string& error);
  // New-document values, no path name, not modified.
  void NewDocument();
  // Set by a load of a file from an earlier program version; cleared by New and Save.
  bool EarlierVersion() const { return earlierVersion_; }

  // The file the document belongs to; empty for a new document.
  const std::filesystem::path& PathName() const { return pathName_; }
  void SetPathName(const std::filesystem::path& path);
  // The file name, or "Untitled" for a document without a file.
  std::string Title() const;
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true);
  // Called whenever the path name or the modified flag changes (the frame shows both in its title).
  void SetTitleChangedHandler(std::function<void()> handler) { titleChanged_ = std::move(handler); }

  COnlineMessungCalc& Calculation(int channel) { return *calculation_.at(channel); }
  int RecordCountSnapshot(int channel) const { return recordCountSnapshot_.at(channel); }
  int WritePositionSnapshot(int channel) const { return writePositionSnapshot_.at(channel); }

  // The oscilloscope's view of a channel, read with the snapshots of the last sampling tick.
  void ComputeTrackScaling(int channel, const PlotRect& plot, bool frozen);
  // Loads the screen starting at logical record `first` into the channel's tracks.
  const ChannelTracks& LoadOsziWindow(int channel, int first);
  bool LoadOsziSingle(int channel, int index);
  // The channel's track points; take a consistent copy with Calculation(channel).CopyTrackPoints.
  const ChannelTracks& GetTrackArea(int channel) const { return tracks_->at(channel); }
  _STRUCT_WERTE_CALC GetCursorRecord(int channel) const { return calculation_.at(channel)->GetCursorRecord(); }
  _STRUCT_WERTE_CALC GetLastRecord(int channel) const { return calculation_.at(channel)->GetLastRecord(); }
  std::vector<_STRUCT_WERTE_CALC> GetAutoSetRecords(int channel) const {
    return calculation_.at(channel)->GetAutoSetRecords();
  }

 private:
  void OnTimer(int id);
  void OnDeviceStatusChanged();
  void OnDeviceStatusChangedThread();
  void OnNewValuesCalc();
  // From either channel's value calculation: one update of the dialogs waits at most, and it
  // shows what both channels have converted by the time it runs.
  void PostNewValues();
  void OnStreamWriteFailed(int channel, int error);
  void OnSampleReadChanged(int channel, d2xx::Status status);
  void SampleChannel(int channel);
  void StopSampling();
  // Measuring off, what was recorded kept, and the user told why.
  void StopMeasuringAfterFailure(const std::string& why);
  // The worker of one channel: each trigger reads a batch and appends it to the stream file.
  void AcquisitionThread(int channel);
  void AcquireBatch(int channel);
  void PostToWindow(std::string_view message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);

  CTalqModell& model_;
  CStreamRingFile (&streams_)[2];
  SettingsBlock& settings_;
  AcquisitionState& state_;

  void NotifyTitleChanged() const;

  DocumentData data_;
  bool earlierVersion_ = false;
  std::filesystem::path pathName_;
  bool modified_ = false;
  std::function<void()> titleChanged_;
  std::function<void(const std::string&)> recordingFailed_;
  std::function<void(int, const std::string&)> sampleRead_;
  SamplesAppendedHandler samplesAppended_;
  std::unique_ptr<std::array<ChannelTracks, 2>> tracks_;  // large: kept on the heap
  std::array<std::unique_ptr<COnlineMessungCalc>, 2> calculation_;
  std::array<int, 2> recordCountSnapshot_{};
  std::array<int, 2> writePositionSnapshot_{};
  int samplingInterval_ = 0;  // of the sampling timers while they run

  std::atomic<std::chrono::steady_clock::rep> recordingStart_{0};  // steady clock, set by OpenStreams
  std::array<std::atomic<int>, 2> sampleLimit_{-1, -1};
  // A tick's trigger that the worker has not taken up yet: a tick that finds it still set is skipped.
  std::array<std::atomic<bool>, 2> triggerPending_{};
  std::array<d2xx::Status, 2> lastReadStatus_{};  // each worker's own
  std::array<AutoResetEvent, 2> trigger_;
  std::array<AutoResetEvent, 2> stop_;
  std::array<std::thread, 2> workers_;

  std::unique_ptr<MessageTarget> windowOwner_;
  std::atomic<MessageTarget*> window_{nullptr};  // read by the workers and the calculation threads
  std::atomic<bool> newValuesPosted_{false};     // and not yet handled
  std::unique_ptr<WindowTimers> timers_;
};

#include "tools/sarnixctl/recording.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/export_writer.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/scope/value_catalogue.h"
#include "SarnixApp/shell/app_settings.h"
#include "tools/sarnixctl/engine_run.h"
#include "tools/sarnixctl/export_run.h"
#include "tools/sarnixctl/terminal.h"

namespace sarnixctl {
namespace {

constexpr auto kProgressCheck = std::chrono::milliseconds(100);

Outcome Failure(std::string message) { return {kExitDeviceError, std::nullopt, std::move(message)}; }

SettingsBlock RecordingSettings(const RecordRequest& request) {
  SettingsBlock settings = DefaultSettings();
  settings.TimerMeasurement = request.intervalMs;
  settings.MaxSampleCount = request.maxSamples;
  if (request.streamDirectory) settings.StreamDirectory = *request.streamDirectory;
  return settings;
}

// Watches the channel's stream file while the engine records: shows the count and decides when
// the recording is complete or has failed.
class RecordingWatch {
 public:
  RecordingWatch(const RecordRequest& request, CStreamRingFile& stream, CTalqModell& model,
                 const AcquisitionState& state)
      : request_(request), stream_(stream), model_(model), state_(state), flow_(model, request.channel) {}

  // Whether the recording is over: complete, or failed as `failure` says. A failed read ends it
  // even at the target: the recording has a gap.
  bool Check(std::string& failure) {
    const int count = stream_.GetRecordCount();
    const std::string channel(ChannelName(request_.channel));
    progress_.Show("recording channel " + channel + ": " + std::to_string(count) + " samples");
    if (const d2xx::Status status = state_.ReadFailure[request_.channel]; status != d2xx::kOk) {
      failure = "reading samples on channel " + channel + " failed: " + model_.ErrorText(request_.channel, status) +
                " (status " + std::to_string(status) + ")";
      return true;
    }
    if (Complete(count)) return true;
    if (auto stopped = flow_.Check(count)) failure = *stopped;
    return !failure.empty();
  }

 private:
  bool Complete(int count) const {
    if (const auto* samples = std::get_if<SampleTarget>(&request_.until)) return count >= samples->count;
    return std::chrono::steady_clock::now() - start_ >= std::get<TimeTarget>(request_.until).duration;
  }

  const RecordRequest& request_;
  CStreamRingFile& stream_;
  CTalqModell& model_;
  const AcquisitionState& state_;
  SampleFlowCheck flow_;
  ProgressLine progress_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Runs the engine until the watch ends the recording, the engine stops it, or a termination
// signal arrives. Returns why the recording was cut short, or nothing.
std::optional<std::string> RunToTarget(const RecordRequest& request, CTalqModell& model, EngineRun& engine,
                                       AcquisitionState& state, CStreamRingFile& stream) {
  // A sample target ends appending exactly there, whatever the batch size.
  if (const auto* samples = std::get_if<SampleTarget>(&request.until)) {
    engine.Document().SetSampleLimit(request.channel, samples->count);
  }
  RecordingWatch watch(request, stream, model, state);
  EngineEnd end = engine.Run(kProgressCheck, [&watch](std::string& failure) { return watch.Check(failure); });
  if (end.failure.empty() && end.signal != 0) end.failure = std::string("interrupted by SIG") + sigabbrev_np(end.signal);
  if (end.failure.empty()) return std::nullopt;
  return end.failure;
}

std::optional<std::string> Export(const RecordExport& target, int channel, CStreamRingFile& stream) {
  const auto catalogue = BuildValueCatalogue();
  CExportWriter writer(stream, catalogue, ExportOptionsFor(target, channel));
  return RunExport(writer, target);
}

}  // namespace

std::optional<std::string> Record(const RecordRequest& request, CTalqModell& model, AcquisitionState& state,
                                  CStreamRingFile (&streams)[2]) {
  const int channel = request.channel;
  const std::string name(ChannelName(channel));
  if (!model.IsDeviceOpen(channel)) return "channel " + name + " of the adapter is not open";
  // The engine samples only a channel with an identified chip; the other one stays idle.
  state.ChipType[channel] = model.GetChipType(channel);
  if (state.ChipType[channel] == chip::kChipUnknown) return "no chip identified on channel " + name + "; nothing to record";

  EngineRun engine(model, RecordingSettings(request), state, streams);
  const std::optional<std::string> cutShort = RunToTarget(request, model, engine, state, streams[channel]);
  if (streams[channel].GetWritePosition() == CStreamRingFile::kNoWritePosition) {
    return cutShort.value_or("the stream files were not opened") + " Choose another folder with --stream-dir.";
  }
  if (cutShort) return "the recording was cut short: " + *cutShort;
  return std::nullopt;
}

Outcome RunRecord(const RecordRequest& request, CTalqModell& model) {
  const int channel = request.channel;
  const std::string name(ChannelName(channel));
  AcquisitionState state;
  CStreamRingFile streams[2];
  const std::optional<std::string> failure = Record(request, model, state, streams);
  if (streams[channel].GetWritePosition() == CStreamRingFile::kNoWritePosition) return Failure(failure.value_or(""));

  // What was recorded is reported and exported also when the recording was cut short.
  const int samples = streams[channel].GetRecordCount();
  Node report;
  report.Add("channel", name)
      .Add("samples", samples)
      .Add("complete", !failure.has_value())
      .Add("skipped_ticks", state.SkippedTicks[channel].load())
      .Add("lost_samples", state.LostSamples[channel].load());
  std::string error = failure.value_or("");
  if (request.exportTo) {
    if (auto exportError = Export(*request.exportTo, channel, streams[channel])) {
      error += (error.empty() ? "" : "; ") + *exportError;
    } else {
      report.Add("export", ExportReport(*request.exportTo, samples));
    }
  }
  return {error.empty() ? kExitOk : kExitDeviceError, std::move(report), std::move(error)};
}

}  // namespace sarnixctl

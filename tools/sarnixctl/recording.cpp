#include "tools/sarnixctl/recording.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/export_writer.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/platform/termination_signals.h"
#include "SarnixApp/platform/window_messages.h"
#include "SarnixApp/scope/value_catalogue.h"
#include "SarnixApp/shell/app_settings.h"
#include "tools/sarnixctl/export_run.h"
#include "tools/sarnixctl/terminal.h"

namespace sarnixctl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProgressCheck = std::chrono::milliseconds(100);
// Without a new sample for this long the adapter is taken as gone: the engine itself keeps
// ticking through failed reads without a word.
constexpr auto kStallLimit = std::chrono::seconds(3);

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
      : request_(request), stream_(stream), model_(model), state_(state), channel_(ChannelName(request.channel)) {}

  // Whether the recording is over: complete, or failed as Failure() says. A failed read ends it
  // even at the target: the recording has a gap.
  bool Check() {
    const int count = stream_.GetRecordCount();
    const Clock::time_point now = Clock::now();
    progress_.Show("recording channel " + channel_ + ": " + std::to_string(count) + " samples");
    if (count != lastCount_) {
      lastCount_ = count;
      lastGrowth_ = now;
    }
    if (const d2xx::Status status = state_.ReadFailure[request_.channel]; status != d2xx::kOk) {
      failure_ = "reading samples on channel " + channel_ + " failed: " + model_.ErrorText(request_.channel, status) +
                 " (status " + std::to_string(status) + ")";
    } else if (Complete(count, now)) {
      return true;
    } else if (!model_.IsDeviceOpen(request_.channel)) {
      failure_ = "channel " + channel_ + " was closed";
    } else if (now - lastGrowth_ >= kStallLimit) {
      failure_ = "no samples arrived on channel " + channel_ + " for " +
                 std::to_string(kStallLimit.count()) +
                 " s: the adapter went away or the chip stopped answering";
    }
    return !failure_.empty();
  }
  const std::string& Failure() const { return failure_; }

 private:
  bool Complete(int count, Clock::time_point now) const {
    if (const auto* samples = std::get_if<SampleTarget>(&request_.until)) return count >= samples->count;
    return now - start_ >= std::get<TimeTarget>(request_.until).duration;
  }

  const RecordRequest& request_;
  CStreamRingFile& stream_;
  CTalqModell& model_;
  const AcquisitionState& state_;
  const std::string channel_;
  ProgressLine progress_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point lastGrowth_ = start_;
  int lastCount_ = 0;
  std::string failure_;
};

// Runs the engine on the application's event loop until the watch ends the recording, the engine
// stops it, or a termination signal arrives. Returns why the recording was cut short, or nothing.
// The document is gone on return, so its workers have appended their last samples.
std::optional<std::string> RunEngine(const RecordRequest& request, CTalqModell& model, SettingsBlock& settings,
                                     AcquisitionState& state, CStreamRingFile (&streams)[2]) {
  CTalqDoc document(model, streams, settings, state);
  document.CreateMessageWindow();
  std::string failure;
  document.SetRecordingFailedHandler([&failure](const std::string& why) {
    failure = why;
    QCoreApplication::exit();
  });
  MessageTarget& window = *document.GetMessageWindow();
  // A sample target ends appending exactly there, whatever the batch size.
  if (const auto* samples = std::get_if<SampleTarget>(&request.until)) {
    document.SetSampleLimit(request.channel, samples->count);
  }
  // As the monitor's START does: the stream files are emptied and the sampling timers start.
  state.MeasurementActive = 1;
  window.Send(msg::kDeviceStatusChanged);
  if (!failure.empty()) return failure;

  {
    RecordingWatch watch(request, streams[request.channel], model, state);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&watch, &failure] {
      if (watch.Check()) {
        failure = watch.Failure();
        QCoreApplication::exit();
      }
    });
    check.start(kProgressCheck);
    QCoreApplication::exec();
  }
  if (failure.empty() && TerminationSignal() != 0) {
    failure = std::string("interrupted by SIG") + sigabbrev_np(TerminationSignal());
  }

  state.MeasurementActive = 0;
  window.Send(msg::kDeviceStatusChanged);
  if (failure.empty()) return std::nullopt;
  return failure;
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

  int argc = 1;
  char programName[] = "sarnixctl";
  char* argv[] = {programName, nullptr};
  std::optional<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr) application.emplace(argc, argv);
  // Ctrl+C, SIGTERM and SIGHUP end the recording the orderly way: reported, exported, removed.
  QuitOnTerminationSignals();
  SettingsBlock settings = RecordingSettings(request);
  const std::optional<std::string> cutShort = RunEngine(request, model, settings, state, streams);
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

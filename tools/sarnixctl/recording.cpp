#include "tools/sarnixctl/recording.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/export_writer.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/platform/window_messages.h"
#include "SarnixApp/scope/value_catalogue.h"
#include "SarnixApp/shell/app_settings.h"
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
  RecordingWatch(const RecordRequest& request, CStreamRingFile& stream, CTalqModell& model)
      : request_(request), stream_(stream), model_(model), channel_(ChannelName(request.channel)) {}

  // Whether the recording is over: complete, or failed as Failure() says.
  bool Check() {
    const int count = stream_.GetRecordCount();
    const Clock::time_point now = Clock::now();
    progress_.Show("recording channel " + channel_ + ": " + std::to_string(count) + " samples");
    if (count != lastCount_) {
      lastCount_ = count;
      lastGrowth_ = now;
    }
    if (Complete(count, now)) return true;
    if (!model_.IsDeviceOpen(request_.channel)) {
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
  const std::string channel_;
  ProgressLine progress_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point lastGrowth_ = start_;
  int lastCount_ = 0;
  std::string failure_;
};

// Runs the engine on the application's event loop until the watch ends the recording. Returns
// why it failed, or nothing. The document is gone on return, so its workers have appended their
// last samples.
std::optional<std::string> RunEngine(const RecordRequest& request, CTalqModell& model, SettingsBlock& settings,
                                     AcquisitionState& state, CStreamRingFile (&streams)[2]) {
  CTalqDoc document(model, streams, settings, state);
  document.CreateMessageWindow();
  MessageTarget& window = *document.GetMessageWindow();
  // As the monitor's START does: the stream files are emptied and the sampling timers start.
  state.MeasurementActive = 1;
  window.Send(msg::kDeviceStatusChanged);
  if (streams[request.channel].GetWritePosition() == CStreamRingFile::kNoWritePosition) {
    return "cannot create the stream files in " + settings.StreamDirectory;
  }

  std::string failure;
  {
    RecordingWatch watch(request, streams[request.channel], model);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&watch] {
      if (watch.Check()) QCoreApplication::exit();
    });
    check.start(kProgressCheck);
    QCoreApplication::exec();
    failure = watch.Failure();
  }

  state.MeasurementActive = 0;
  window.Send(msg::kDeviceStatusChanged);
  if (failure.empty()) return std::nullopt;
  return failure;
}

// Writes the channel's recording with the export writer, one step of 100 records at a time;
// why it failed, or nothing.
std::optional<std::string> Export(const RecordExport& target, int channel, CStreamRingFile& stream) {
  const auto catalogue = BuildValueCatalogue();
  CExportWriter writer(stream, catalogue,
                       {.Channel = channel, .Type = target.type, .Format = target.format, .Path = target.path,
                        .Overwrite = true});
  ProgressLine progress;
  ExportStatus status = ExportStatus::Running;
  while ((status = writer.Step()) == ExportStatus::Running) {
    progress.Show("exporting: " + std::to_string(writer.ProgressPosition()) + " of " +
                  std::to_string(writer.ProgressRange()));
  }
  if (status == ExportStatus::Completed) return std::nullopt;
  return writer.ErrorText().empty() ? "the export into " + target.path + " did not complete" : writer.ErrorText();
}

Node ExportReport(const RecordExport& target, int records) {
  Node report;
  report.Add("file", target.path)
      .Add("format", target.format == ExportFormat::Csv ? "csv" : "dat2")
      .Add("type", target.type == ExportType::MeasureData ? "measure" : "raw")
      .Add("records", records);
  return report;
}

}  // namespace

Outcome RunRecord(const RecordRequest& request, CTalqModell& model) {
  const int channel = request.channel;
  const std::string name(ChannelName(channel));
  if (!model.IsDeviceOpen(channel)) return Failure("channel " + name + " of the adapter is not open");
  AcquisitionState state;
  // The engine samples only a channel with an identified chip; the other one stays idle.
  state.ChipType[channel] = model.GetChipType(channel);
  if (state.ChipType[channel] == chip::kChipUnknown) {
    return Failure("no chip identified on channel " + name + "; nothing to record");
  }

  int argc = 1;
  char programName[] = "sarnixctl";
  char* argv[] = {programName, nullptr};
  QCoreApplication application(argc, argv);
  SettingsBlock settings = RecordingSettings(request);
  CStreamRingFile streams[2];
  if (auto error = RunEngine(request, model, settings, state, streams)) return Failure(*error);

  const int samples = streams[channel].GetRecordCount();
  Node report;
  report.Add("channel", name).Add("samples", samples);
  if (request.exportTo) {
    if (auto error = Export(*request.exportTo, channel, streams[channel])) return Failure(*error);
    report.Add("export", ExportReport(*request.exportTo, samples));
  }
  return {kExitOk, std::move(report), {}};
}

}  // namespace sarnixctl

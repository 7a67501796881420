/*
 * Streams live values of the requested channels to standard output or to an MQTT broker until the
 * output closes, the broker fails or sampling stops. RunWatch first requires each channel to be
 * open with an identified chip, then starts the optional publisher. It then runs the acquisition
 * engine on the Qt event loop. Each batch of appended samples goes through LiveSampleSource, which
 * formats each sample as a line for the publisher or for LineOutput. A periodic check decides when
 * to stop. Afterwards, write failures, lost samples and samples dropped by the broker determine
 * the message and exit code.
 */
#include "tools/sarnixctl/watch.h"

#include <QTimer>

#include <unistd.h>

#include <csignal>
#include <memory>
#include <cstdio>
#include <vector>

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/live/line_output.h"
#include "SarnixApp/live/live_json.h"
#include "SarnixApp/live/live_sample.h"
#include "SarnixApp/live/mqtt_publisher.h"
#include "tools/sarnixctl/engine_run.h"

namespace sarnixctl {
namespace {

// How often the engine calls the stop check that RunWatch passes to engine.Run.
constexpr auto kCheckPeriod = std::chrono::milliseconds(50);

Outcome Failure(std::string message) { return {kExitDeviceError, std::nullopt, std::move(message)}; }

// The engine reads channel B's status word with every sample; channel A's is read here, once per
// sampling tick, as the monitor's window does.
void ReadStatusWord(CTalqModell& model, int channel, AcquisitionState& state) {
  std::uint32_t word = 0;
  // When the read fails, the previous status word in the state is kept.
  if (model.ReadRegister32(channel, chip::reg::kStat, word) == d2xx::kOk) state.StatusWord[channel] = word;
}

void Tell(const std::string& text) { std::fprintf(stderr, "sarnixctl: %s\n", text.c_str()); }

void TellSampleReads(CTalqDoc& document) {
  // An empty failure text means the channel's sample reads work again, so a recovery message is
  // printed in its place.
  document.SetSampleReadHandler([](int channel, const std::string& failure) {
    const std::string text =
        failure.empty() ? "reading samples on channel " + std::string(ChannelName(channel)) + " works again" : failure;
    Tell(text);
  });
}

constexpr auto kFirstConnectionWait = std::chrono::seconds(10);
constexpr auto kLastSendWait = std::chrono::seconds(5);

LiveStatus StatusOf(const WatchRequest& request, const AcquisitionState& state, bool measuring) {
  LiveStatus status{measuring, {}};
  for (const int channel : request.channels) {
    status.chips[channel] = std::string(chip::ChannelChipName(channel, state.ChipType[channel]));
  }
  return status;
}

// The publisher for --mqtt, connected first when the broker is required; nothing without --mqtt.
std::unique_ptr<MqttPublisher> StartPublisher(const WatchRequest& request, const std::string& serial,
                                              const AcquisitionState& state, std::string& error) {
  // Without --mqtt, error stays empty and the null result is taken as success by the caller.
  if (!request.mqtt) return nullptr;
  const MqttTarget& target = *request.mqtt;
  auto publisher = std::make_unique<MqttPublisher>(target.address, target.credentials, serial, target.queueCapacity, Tell);
  // Start and WaitUntilConnected report their failure through error, which makes RunWatch fail.
  if (!publisher->Start(error)) return nullptr;
  // When the broker is not required, the watch starts even before a connection is made.
  if (target.required && !publisher->WaitUntilConnected(kFirstConnectionWait, error)) return nullptr;
  publisher->SetStatus(StatusOf(request, state, true));
  return publisher;
}

}  // namespace

Outcome RunWatch(const WatchRequest& request, CTalqModell& model) {
  AcquisitionState state;
  // The engine samples only the channels with an identified chip.
  for (const int channel : request.channels) {
    const std::string name(ChannelName(channel));
    // Each check returns before the publisher or engine is started, so a bad channel ends the
    // watch before any sampling.
    if (!model.IsDeviceOpen(channel)) return Failure("channel " + name + " of the adapter is not open");
    state.ChipType[channel] = model.GetChipType(channel);
    if (state.ChipType[channel] == chip::kChipUnknown) {
      return Failure("no chip identified on channel " + name + "; nothing to watch");
    }
    // The state holds a status word for this channel before the first sampling tick.
    ReadStatusWord(model, channel, state);
  }
  std::string error;
  const std::unique_ptr<MqttPublisher> publisher = StartPublisher(request, model.OpenAdapterSerial(), state, error);
  // The error text, not the null pointer, marks a failure, because running without --mqtt also
  // gives a null publisher.
  if (!error.empty()) return Failure(error);
  // A reader that goes away shows as a failed write, and ends the watch the orderly way.
  std::signal(SIGPIPE, SIG_IGN);

  SettingsBlock settings = DefaultSettings();
  settings.TimerMeasurement = request.intervalMs;
  // The ring only passes the samples through here; the smallest one does.
  settings.MaxSampleCount = static_cast<int>(kMaxSampleCountRange.minimum);
  CStreamRingFile streams[2];
  EngineRun engine(model, settings, state, streams);
  CTalqDoc& document = engine.Document();
  const LiveJsonFormat format(model.OpenAdapterSerial(), request.values);
  LineOutput output(STDOUT_FILENO);
  // Samples are stamped with the document's recording time. Each formatted line goes either to the
  // broker for its channel or to standard output, never to both.
  LiveSampleSource source(state, [&document] { return document.RecordingMilliseconds(); },
                          [&](const LiveSample& sample) {
                            if (publisher) {
                              publisher->PublishValues(sample.Channel, format.Line(sample));
                            } else {
                              output.Write(format.Line(sample));
                            }
                          });
  document.SetSamplesAppendedHandler(
      [&source](int channel, const _STRUCT_ROHWERTE* records, int count) { source.Take(channel, records, count); });
  TellSampleReads(document);

  QTimer statusPoll;
  QObject::connect(&statusPoll, &QTimer::timeout, [&] { ReadStatusWord(model, 0, state); });
  // Channel A's status is polled at the sampling interval only when the state holds an identified
  // chip for channel A.
  if (state.ChipType[0] != chip::kChipUnknown) statusPoll.start(request.intervalMs);

  std::vector<std::pair<int, SampleFlowCheck>> flows;
  for (const int channel : request.channels) flows.emplace_back(channel, SampleFlowCheck(model, channel));
  // Returning true stops the engine, and a non-empty failure is what gets reported. A closed
  // output stops the run without setting a failure.
  const EngineEnd end = engine.Run(kCheckPeriod, [&](std::string& failure) {
    if (output.Closed()) return true;
    if (publisher && !(failure = publisher->Fatal()).empty()) return true;
    for (auto& [channel, flow] : flows) {
      // Every channel is checked on each tick. When several channels stop at once, only the last
      // channel's message is kept.
      if (auto stopped = flow.Check(static_cast<long long>(source.Delivered(channel)))) failure = *stopped;
    }
    return !failure.empty();
  });

  error = end.failure;
  // A write failure is appended after any engine failure, separated by a semicolon.
  if (const std::string writeFailure = output.Failure(); !writeFailure.empty()) {
    error += (error.empty() ? "" : "; ") + std::string("writing the values failed: ") + writeFailure;
  }
  for (const int channel : request.channels) {
    if (const long long lost = state.LostSamples[channel]; lost > 0) {
      std::fprintf(stderr, "sarnixctl: channel %s lost %lld samples while measuring\n",
                   std::string(ChannelName(channel)).c_str(), lost);
    }
  }
  // Without a publisher, or after any failure, the run ends here and the broker gets no final
  // status.
  if (!publisher || !error.empty()) return {error.empty() ? kExitOk : kExitDeviceError, std::nullopt, std::move(error)};
  // The status with measuring set to false is set before Stop, which waits up to kLastSendWait for
  // the last messages to be sent.
  publisher->SetStatus(StatusOf(request, state, false));
  publisher->Stop(kLastSendWait);
  // Dropped samples give their own exit code even when the watch otherwise succeeded.
  if (const std::uint64_t dropped = publisher->Dropped(); dropped > 0) {
    return {kExitDataDropped, std::nullopt,
            std::to_string(dropped) + " samples were dropped: the broker at " + publisher->Address().Text() +
                " could not take them in time"};
  }
  return {kExitOk, std::nullopt, {}};
}

}  // namespace sarnixctl

#include "tools/sarnixctl/engine_run.h"

#include <QTimer>

#include "SarnixApp/platform/termination_signals.h"
#include "SarnixApp/platform/window_messages.h"
#include "tools/sarnixctl/commands.h"

namespace sarnixctl {

EngineRun::EngineRun(CTalqModell& model, const SettingsBlock& settings, AcquisitionState& state,
                     CStreamRingFile (&streams)[2])
    : settings_(settings), state_(state) {
  if (QCoreApplication::instance() == nullptr) application_.emplace(argc_, argv_);
  document_ = std::make_unique<CTalqDoc>(model, streams, settings_, state_);
  QuitOnTerminationSignals();
  document_->CreateMessageWindow();
}

EngineRun::~EngineRun() = default;

EngineEnd EngineRun::Run(std::chrono::milliseconds period, const std::function<bool(std::string& failure)>& check) {
  EngineEnd end;
  document_->SetRecordingFailedHandler([&end](const std::string& why) {
    end.failure = why;
    QCoreApplication::exit();
  });
  MessageTarget& window = *document_->GetMessageWindow();
  state_.MeasurementActive = 1;
  window.Send(msg::kDeviceStatusChanged);
  if (end.failure.empty()) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (check(end.failure)) QCoreApplication::exit();
    });
    timer.start(period);
    QCoreApplication::exec();
    end.signal = TerminationSignal();
  }
  state_.MeasurementActive = 0;
  window.Send(msg::kDeviceStatusChanged);
  document_.reset();
  return end;
}

std::optional<std::string> SampleFlowCheck::Check(long long count) {
  const Clock::time_point now = Clock::now();
  if (count != lastCount_) {
    lastCount_ = count;
    lastGrowth_ = now;
  }
  const std::string channel(ChannelName(channel_));
  if (!model_.IsDeviceOpen(channel_)) return "channel " + channel + " was closed";
  if (now - lastGrowth_ < kStallLimit) return std::nullopt;
  return "no samples arrived on channel " + channel + " for " + std::to_string(kStallLimit.count()) +
         " s: the adapter went away or the chip stopped answering";
}

}  // namespace sarnixctl

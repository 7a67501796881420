#include "simulator/simulated_adapter.h"

namespace sim {
namespace {

bool IsMultiChannel(std::uint32_t type) {
  return type == d2xx::kType2232C || type == d2xx::kType2232H || type == d2xx::kType4232H;
}

}  // namespace

SimulatedAdapter::SimulatedAdapter(const AdapterSpec& spec, BusTap& tap, Clock clock) : spec_(spec) {
  channels_[0] = std::make_shared<SimulatedChannel>('A', spec.type, spec.channelA, tap, clock);
  if (spec.hasChannelB && IsMultiChannel(spec.type)) {
    channels_[1] = std::make_shared<SimulatedChannel>('B', spec.type, spec.channelB, tap, clock);
  }
}

bool SimulatedAdapter::IsMultiChannelChip() const { return IsMultiChannel(spec_.type); }

void SimulatedAdapter::Unplug() {
  std::lock_guard lock(mutex_);
  if (!plugged_) return;
  plugged_ = false;
  for (auto& channel : channels_) {
    if (channel) channel->Unplug();
  }
}

void SimulatedAdapter::Replug() {
  std::lock_guard lock(mutex_);
  if (plugged_) return;
  plugged_ = true;
  unpluggedSince_ = -1.0;
  for (auto& channel : channels_) {
    if (channel) channel->PowerOn();
  }
}

bool SimulatedAdapter::IsPlugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

void SimulatedAdapter::ApplySchedule(double now) {
  if (!scheduledUnplugDone_ && spec_.unplugAt >= 0.0 && now >= spec_.unplugAt) {
    scheduledUnplugDone_ = true;
    Unplug();
    std::lock_guard lock(mutex_);
    unpluggedSince_ = now;
  }
  double since;
  {
    std::lock_guard lock(mutex_);
    since = unpluggedSince_;
  }
  if (since >= 0.0 && spec_.replugAfter >= 0.0 && now >= since + spec_.replugAfter) Replug();
}

}  // namespace sim

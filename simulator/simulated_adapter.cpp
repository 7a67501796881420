/*
 * Builds an adapter's channels and plugs or unplugs them, either on direct calls or on the
 * scenario's schedule. Channel B exists only for multi-channel types when the setup has it. Unplug
 * and Replug hold the mutex and do nothing when the state is already right; Replug powers each
 * channel on afresh.
 */
#include "simulator/simulated_adapter.h"

namespace sim {
namespace {

bool IsMultiChannel(std::uint32_t type) {
  return type == d2xx::kType2232C || type == d2xx::kType2232H || type == d2xx::kType4232H;
}

}  // namespace

SimulatedAdapter::SimulatedAdapter(const AdapterSetup& setup, BusTap& tap, Clock clock) : setup_(setup) {
  channels_[0] = std::make_shared<SimulatedChannel>('A', setup.type, setup.channelA, tap, clock);
  if (setup.hasChannelB && IsMultiChannel(setup.type)) {
    channels_[1] = std::make_shared<SimulatedChannel>('B', setup.type, setup.channelB, tap, clock);
  }
}

bool SimulatedAdapter::IsMultiChannelChip() const { return IsMultiChannel(setup_.type); }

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
  for (auto& channel : channels_) {
    if (channel) channel->PowerOn();
  }
}

bool SimulatedAdapter::IsPlugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

void SimulatedAdapter::ApplySchedule(double elapsed) {
  const bool away = setup_.ScheduledAway(elapsed);
  // Acts only when the schedule's own state changes, so a manual Unplug is not undone by a
  // schedule that keeps the adapter plugged.
  if (away == scheduledAway_) return;
  scheduledAway_ = away;
  if (away) {
    Unplug();
  } else {
    Replug();
  }
}

}  // namespace sim

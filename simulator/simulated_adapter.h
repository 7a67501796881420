// One emulated adapter: a dual-channel bridge chip with a chip on each channel's SPI bus.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "simulator/bus_trace.h"
#include "simulator/scenario.h"
#include "simulator/sim_clock.h"
#include "simulator/simulated_channel.h"

namespace sim {

class SimulatedAdapter {
 public:
  SimulatedAdapter(const AdapterSetup& setup, BusTap& tap, Clock clock);

  const AdapterSetup& Setup() const { return setup_; }
  // Dual- and quad-channel chips name their channels with a letter; single-channel chips do not.
  bool IsMultiChannelChip() const;
  bool HasChannel(int index) const { return channels_.at(index) != nullptr; }
  // 0 = channel A, 1 = channel B; only for a channel the adapter has.
  SimulatedChannel& Channel(int index) { return *channels_.at(index); }
  std::shared_ptr<SimulatedChannel> SharedChannel(int index) { return channels_.at(index); }

  // Pulling the plug ends every open handle (later calls fail with the I/O-error status) and
  // removes the adapter from the device list; plugging it in again powers the chips up afresh.
  void Unplug();
  void Replug();
  bool IsPlugged() const;

  // Carries out the scenario's unplug/replug schedule up to `elapsed` seconds after the start.
  void ApplySchedule(double elapsed);

 private:
  const AdapterSetup setup_;
  std::array<std::shared_ptr<SimulatedChannel>, 2> channels_;
  mutable std::mutex mutex_;
  bool plugged_ = true;
  // The schedule's own unplug is in force; a manual unplug stays until Replug.
  bool scheduledAway_ = false;  // the schedule thread's alone
};

}  // namespace sim

// The emulated adapters as a backend of the driver layer, with the handles tests use to inject
// faults and watch the bus.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/d2xx/backend.h"
#include "simulator/bus_trace.h"
#include "simulator/scenario.h"
#include "simulator/sim_clock.h"
#include "simulator/simulated_adapter.h"

namespace sim {

class SimulatedBackend : public d2xx::Backend {
 public:
  // Also honours SARNIX_SIM_TRACE=FILE for the bus trace file.
  explicit SimulatedBackend(const Scenario& scenario, Clock clock = SteadyClock());
  ~SimulatedBackend() override;

  d2xx::Status EnumerateDevices(std::vector<d2xx::DeviceInfoRecord>& records) override;
  d2xx::Status Open(std::uint32_t index, std::unique_ptr<d2xx::Port>& port) override;

  std::size_t AdapterCount() const { return adapters_.size(); }
  SimulatedAdapter& Adapter(std::size_t index) { return *adapters_.at(index); }
  // The adapter whose serial (without the channel letter) is `serial`, or null.
  SimulatedAdapter* FindAdapter(std::string_view serial);

  BusTap& Tap() { return tap_; }

 private:
  // Plugs and unplugs the adapters whose scenario schedules it, until the backend ends.
  void RunSchedule(std::stop_token stop);

  Clock clock_;
  const double startedAt_;  // the scenario's times count from here
  BusTap tap_;
  std::vector<std::unique_ptr<SimulatedAdapter>> adapters_;
  std::jthread scheduler_;
};

}  // namespace sim

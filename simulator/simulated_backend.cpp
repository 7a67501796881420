#include "simulator/simulated_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

// USB product ids of the bridge chips (vendor 0x0403).
std::uint32_t UsbId(std::uint32_t type) {
  switch (type) {
    case d2xx::kType232R: return 0x04036001;
    case d2xx::kType4232H: return 0x04036011;
    case d2xx::kType232H: return 0x04036014;
    default: return 0x04036010;
  }
}

void CopyText(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

SimulatedBackend::SimulatedBackend(const Scenario& scenario, Clock clock)
    : clock_(std::move(clock)), startedAt_(clock_()) {
  for (const auto& setup : scenario.adapters) {
    adapters_.push_back(std::make_unique<SimulatedAdapter>(setup, tap_, clock_));
  }
  if (const char* trace = std::getenv("SARNIX_SIM_TRACE"); trace != nullptr && *trace != '\0') {
    if (!tap_.OpenFile(trace)) std::fprintf(stderr, "sarnix: cannot write the bus trace to %s\n", trace);
  }
  const bool scheduled = std::any_of(scenario.adapters.begin(), scenario.adapters.end(),
                                     [](const AdapterSetup& setup) { return setup.HasSchedule(); });
  if (scheduled) scheduler_ = std::jthread([this](std::stop_token stop) { RunSchedule(stop); });
}

SimulatedBackend::~SimulatedBackend() = default;

void SimulatedBackend::RunSchedule(std::stop_token stop) {
  while (!stop.stop_requested()) {
    const double elapsed = clock_() - startedAt_;
    for (auto& adapter : adapters_) adapter->ApplySchedule(elapsed);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

SimulatedAdapter* SimulatedBackend::FindAdapter(std::string_view serial) {
  for (auto& adapter : adapters_) {
    if (adapter->Setup().serial == serial) return adapter.get();
  }
  return nullptr;
}

d2xx::Status SimulatedBackend::EnumerateDevices(std::vector<d2xx::DeviceInfoRecord>& records) {
  records.clear();
  std::uint32_t location = 0;
  for (auto& adapter : adapters_) {
    ++location;
    if (!adapter->IsPlugged()) continue;
    const AdapterSetup& setup = adapter->Setup();
    for (int index = 0; index < 2; ++index) {
      if (!adapter->HasChannel(index)) continue;
      SimulatedChannel& channel = adapter->Channel(index);
      d2xx::DeviceInfoRecord record{};
      record.Flags = setup.EffectiveFlags() | (channel.IsOpen() ? d2xx::kFlagOpened : 0u);
      record.Type = setup.type;
      record.Id = UsbId(setup.type);
      record.LocationId = (location << 4) | static_cast<std::uint32_t>(index + 1);
      if (channel.Setup().inUse) {
        // Another program holds the channel: the driver cannot read its strings.
        record.Flags |= d2xx::kFlagOpened;
      } else {
        const bool lettered = adapter->IsMultiChannelChip();
        const std::string letter(1, channel.Letter());
        CopyText(record.SerialNumber, sizeof record.SerialNumber, setup.serial + (lettered ? letter : ""));
        CopyText(record.Description, sizeof record.Description,
                 setup.description + (lettered ? " " + letter : ""));
      }
      records.push_back(record);
    }
  }
  return d2xx::kOk;
}

d2xx::Status SimulatedBackend::Open(std::uint32_t index, std::unique_ptr<d2xx::Port>& port) {
  std::uint32_t position = 0;
  for (auto& adapter : adapters_) {
    if (!adapter->IsPlugged()) continue;
    for (int channel = 0; channel < 2; ++channel) {
      if (!adapter->HasChannel(channel)) continue;
      if (position++ == index) return adapter->Channel(channel).Open(adapter->SharedChannel(channel), port);
    }
  }
  return d2xx::kDeviceNotFound;
}

}  // namespace sim

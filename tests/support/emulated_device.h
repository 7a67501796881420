// Emulated adapters behind the driver layer and a device model with both bridges loaded, as
// the tests of everything above the bridges start.
#pragma once

#include <memory>
#include <string>

#include "SarnixApp/device/talq_modell.h"
#include "simulator/simulated_backend.h"

namespace test_support {

enum class DeviceList { Create, Leave };

// Installs the scenario's adapters (empty text: the default SARNIXD) on `clock` and loads a model.
// Records a test failure and leaves the pointers empty when that does not work.
void StartEmulatedDevice(const std::string& scenarioText, std::shared_ptr<sim::SimulatedBackend>& backend,
                         std::unique_ptr<CTalqModell>& model, DeviceList list = DeviceList::Create,
                         sim::Clock clock = sim::SteadyClock());

// The model goes first (it closes its channels), then the emulated adapters.
void StopEmulatedDevice(std::unique_ptr<CTalqModell>& model);

}  // namespace test_support

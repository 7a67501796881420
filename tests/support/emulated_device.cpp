#include "tests/support/emulated_device.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/d2xx/backend_select.h"

namespace test_support {

void StartEmulatedDevice(const std::string& scenarioText, std::shared_ptr<sim::SimulatedBackend>& backend,
                         std::unique_ptr<CTalqModell>& model, DeviceList list, sim::Clock clock) {
  sim::Scenario scenario = sim::Scenario::Default();
  std::string error;
  if (!scenarioText.empty() && !sim::ParseScenario(scenarioText, scenario, error)) {
    ADD_FAILURE() << "scenario: " << error;
    return;
  }
  backend = std::make_shared<sim::SimulatedBackend>(scenario, std::move(clock));
  d2xx::InstallBackend(backend);
  model = std::make_unique<CTalqModell>();
  if (model->LoadBridgeLibraries() != d2xx::kOk) {
    ADD_FAILURE() << "the bridge libraries could not be loaded";
    model.reset();
    return;
  }
  if (list == DeviceList::Create && model->CreateDeviceList() != d2xx::kOk) ADD_FAILURE() << "no device list";
}

void StopEmulatedDevice(std::unique_ptr<CTalqModell>& model) {
  model.reset();
  d2xx::InstallBackend(nullptr);
}

}  // namespace test_support

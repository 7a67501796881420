#include "platform/d2xx/backend_select.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/d2xx/ftdi/ftdi_backend.h"
#include "platform/d2xx/handle_registry.h"
#include "simulator/scenario.h"
#include "simulator/simulated_backend.h"

namespace d2xx {
namespace {

std::mutex backendMutex;
std::shared_ptr<Backend> currentBackend;

std::shared_ptr<Backend> MakeBackend(BackendKind kind, const std::string& scenarioPath,
                                     std::string& error) {
  if (kind == BackendKind::Ftdi) return MakeFtdiBackend();
  sim::Scenario scenario = sim::Scenario::Default();
  if (!scenarioPath.empty() && !sim::LoadScenarioFile(scenarioPath, scenario, error)) return nullptr;
  return std::make_shared<sim::SimulatedBackend>(scenario);
}

std::shared_ptr<Backend> BackendFromEnvironment() {
  const char* choice = std::getenv("SARNIX_D2XX");
  const bool simulate = choice != nullptr && std::string_view(choice) == "sim";
  const char* scenario = std::getenv("SARNIX_SIM_SCENARIO");
  std::string error;
  auto backend = MakeBackend(simulate ? BackendKind::Simulator : BackendKind::Ftdi,
                             scenario != nullptr ? scenario : "", error);
  if (backend) return backend;
  // A broken scenario named only by the environment must not leave the process without devices.
  std::fprintf(stderr, "sarnix: %s; using the default emulated adapter\n", error.c_str());
  return MakeBackend(BackendKind::Simulator, "", error);
}

void Replace(std::shared_ptr<Backend> backend) {
  HandleRegistry::Instance().Clear();
  std::lock_guard lock(backendMutex);
  currentBackend = std::move(backend);
}

}  // namespace

bool SelectBackend(BackendKind kind, const std::string& scenarioPath, std::string& error) {
  auto backend = MakeBackend(kind, scenarioPath, error);
  if (!backend) return false;
  Replace(std::move(backend));
  return true;
}

void InstallBackend(std::shared_ptr<Backend> backend) { Replace(std::move(backend)); }

std::shared_ptr<Backend> CurrentBackend() {
  std::lock_guard lock(backendMutex);
  if (!currentBackend) currentBackend = BackendFromEnvironment();
  return currentBackend;
}

}  // namespace d2xx

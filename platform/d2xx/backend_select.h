// Which backend serves the driver layer in this process.
#pragma once

#include <memory>
#include <string>

#include "platform/d2xx/backend.h"

namespace d2xx {

enum class BackendKind { Ftdi, Simulator };

// Chooses the backend: real adapters through libftdi1, or the emulated adapter described by the
// scenario file (empty: the default scenario). Handles of the previous backend become invalid.
// Returns false and sets `error` when the scenario cannot be loaded.
bool SelectBackend(BackendKind kind, const std::string& scenarioPath, std::string& error);

// Installs a backend built by the caller (tests build emulated adapters this way).
void InstallBackend(std::shared_ptr<Backend> backend);

// The backend in use. Without an earlier choice, SARNIX_D2XX=sim|ftdi decides (default ftdi), and
// SARNIX_SIM_SCENARIO names the scenario file of the emulated adapter.
std::shared_ptr<Backend> CurrentBackend();

}  // namespace d2xx

// Runs a checked request against the device model and says what to print and how to exit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "SarnixApp/device/talq_modell.h"
#include "tools/sarnixctl/report.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

enum ExitStatus : int {
  kExitOk = 0,
  kExitDeviceError = 1,
  kExitUsage = 2,
  kExitDataDropped = 3,  // live values that could not be published were dropped
};

struct Outcome {
  int exitStatus = kExitOk;
  std::optional<Node> report;  // for standard output, also when the command fails
  std::string error;           // for standard error
};

// The letter reports use for a channel: "A" for 0, "B" for 1.
std::string_view ChannelName(int channel);

// `list` reads the device list only; every other request first opens the adapter chosen by
// `options`. Register, command, configuration and EEPROM requests are refused on a channel whose
// chip is not identified, unless `options.force` is set. Precondition: the model's bridge libraries
// are loaded.
Outcome RunRequest(const DeviceRequest& request, const GlobalOptions& options, CTalqModell& model);

// The program's and both bridge libraries' versions as "v1.2.3".
Node VersionReport(CTalqModell& model);

}  // namespace sarnixctl

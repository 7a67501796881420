// The check command: the channel recorded for the requested time, its signals analysed period by
// period against the tolerances, the figures and the verdict reported, the PDF report written and
// the result published to a broker.
#pragma once

#include <string>

#include "SarnixApp/device/talq_modell.h"
#include "tools/sarnixctl/commands.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

// What the report says about the device besides the figures.
struct CheckedDevice {
  std::string adapterSerial;
  std::string chip;
};

// Exit status 0 for a check that passes or warns; 1 for one that fails, has too few periods, or
// could not run. Precondition: the adapter is open.
Outcome RunCheck(const CheckRequest& request, CTalqModell& model, const CheckedDevice& device);

}  // namespace sarnixctl

// The watch command: the engine measuring as for record, every sample passed on as it is read,
// as a JSON line on standard output.
#pragma once

#include "SarnixApp/device/talq_modell.h"
#include "tools/sarnixctl/commands.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

// Precondition: the adapter is open, and no Qt application object exists yet.
Outcome RunWatch(const WatchRequest& request, CTalqModell& model);

}  // namespace sarnixctl

// The capture command: the fast capture of channel A into a capture file, a progress line, the
// summary, and the export of the capture.
#pragma once

#include "SarnixApp/device/talq_modell.h"
#include "tools/sarnixctl/commands.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

// Precondition: the adapter is open.
Outcome RunCapture(const CaptureRequest& request, CTalqModell& model);

}  // namespace sarnixctl

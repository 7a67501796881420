// The record command: the monitor's acquisition engine (the document with its sampling timers,
// acquisition workers and stream ring files) run on an event loop until the recording is
// complete, then the export of the channel's recording.
#pragma once

#include "SarnixApp/device/talq_modell.h"
#include "tools/sarnixctl/commands.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

// Precondition: the adapter is open, and no Qt application object exists yet (this creates one
// for the run on the calling thread).
Outcome RunRecord(const RecordRequest& request, CTalqModell& model);

}  // namespace sarnixctl

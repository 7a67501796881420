// The record command: the monitor's acquisition engine (the document with its sampling timers,
// acquisition workers and stream ring files) run on an event loop until the recording is
// complete, then the export of the channel's recording.
#pragma once

#include <optional>
#include <string>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/device/talq_modell.h"
#include "tools/sarnixctl/commands.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

// Runs the engine until the request's target; then `streams` hold the recording (their write
// position is kNoWritePosition when they could not be opened). Returns why the recording failed or
// was cut short, or nothing. Creates a Qt application object on the calling thread for the run
// unless one exists.
std::optional<std::string> Record(const RecordRequest& request, CTalqModell& model, AcquisitionState& state,
                                  CStreamRingFile (&streams)[2]);

// Precondition: the adapter is open.
Outcome RunRecord(const RecordRequest& request, CTalqModell& model);

}  // namespace sarnixctl

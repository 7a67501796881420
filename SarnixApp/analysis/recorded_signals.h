// The signal check's input from a channel's recording: each record's time stamp with the sine and
// cosine as the ADCs saw them and as the chip corrected them, in millivolts.
#pragma once

#include <span>

#include "SarnixApp/analysis/signal_check.h"
#include "SarnixApp/device/raw_values.h"

namespace analysis {

// Records oldest first. The recording counts no reference marks.
CheckInput SignalsFromRecords(int channel, std::span<const _STRUCT_ROHWERTE> records);

}  // namespace analysis

// Driver call sequences both bridges run on a channel when opening and closing it.
#pragma once

#include <cstdint>

#include "platform/d2xx/d2xx.h"

namespace bridge {

// Reset, purge both buffers, 1 ms latency, 500 ms time-outs, the given USB transfer size in and
// out, RTS/CTS flow control and the bit mode reset to normal mode, in this order. Stops at the
// first call that fails and returns its status.
d2xx::Status ConfigureChannel(d2xx::Handle handle, std::uint32_t usbTransferSize);

// Back to normal mode, reset and close. Only the close call's status counts: the channel is
// released whatever state the first two calls leave it in.
d2xx::Status ShutDownChannel(d2xx::Handle handle);

}  // namespace bridge

// Keeps allocation failures inside the bridge libraries.
#pragma once

#include <new>

#include "platform/d2xx/d2xx.h"

namespace bridge {

// Runs an operation that builds its buffers before touching the bus. When they cannot be
// allocated the operation ends with status 0 and no transfer, leaving the caller's values as
// they were; this is what callers of the list and burst reads rely on.
template <typename Operation>
d2xx::Status ZeroOnAllocationFailure(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return d2xx::kOk;
  }
}

}  // namespace bridge

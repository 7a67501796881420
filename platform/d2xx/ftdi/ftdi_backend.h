// Real adapters on libftdi1 and libusb-1.0.
#pragma once

#include <memory>

#include "platform/d2xx/backend.h"

namespace d2xx {

std::shared_ptr<Backend> MakeFtdiBackend();

}  // namespace d2xx

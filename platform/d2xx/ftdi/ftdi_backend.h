// Real adapters on libftdi1 and libusb-1.0.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/d2xx/backend.h"

namespace d2xx {

// `sysfsDevices` is where the kernel shows the USB devices and their interfaces' drivers.
std::shared_ptr<Backend> MakeFtdiBackend(std::filesystem::path sysfsDevices = "/sys/bus/usb/devices");

}  // namespace d2xx

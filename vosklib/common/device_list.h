// The adapter list both bridges build, search and free. The caller owns the list object; the
// record array inside it is allocated and freed by the bridge library.
#pragma once

#include <cstdint>
#include <span>

#include "platform/d2xx/d2xx.h"

namespace bridge {

struct DeviceList {
  std::uint32_t NumDevices = 0;
  d2xx::DeviceInfoRecord* DeviceInfo = nullptr;  // null while there is no list
};

// Takes a snapshot of the attached channels into `list` (any previous array is not freed).
// Returns 0, the driver's status, or 192 when the record array cannot be allocated.
d2xx::Status CreateDeviceList(DeviceList& list);

// Empties the list; safe on an empty list and twice.
void DeleteDeviceList(DeviceList& list);

inline constexpr int kDeviceNotListed = -1;
inline constexpr int kDeviceTypeNotSupported = -2;

// Index of the first record whose serial is exactly `serial`, or kDeviceNotListed; when that
// record's device type is not in `supportedTypes`, kDeviceTypeNotSupported.
int SearchDevice(const char* serial, const DeviceList* list,
                 std::span<const std::uint32_t> supportedTypes);

}  // namespace bridge

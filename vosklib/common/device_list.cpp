/*
 * Builds, searches and frees the adapter list. CreateDeviceList asks the driver for the channel
 * count, allocates that many records and fills them; SearchDevice walks the filled records;
 * DeleteDeviceList frees the array and zeroes the count.
 */
#include "vosklib/common/device_list.h"

#include <algorithm>
#include <limits>
#include <new>

#include "vosklib/common/error_text.h"

namespace bridge {

d2xx::Status CreateDeviceList(DeviceList& list) {
  // Cleared first so that every failure path leaves no array in the list.
  list.DeviceInfo = nullptr;
  if (const d2xx::Status status = d2xx::CreateDeviceInfoList(&list.NumDevices);
      status != d2xx::kOk) {
    return status;
  }
  const std::uint64_t bytes = std::uint64_t{list.NumDevices} * sizeof(d2xx::DeviceInfoRecord);
  // The size is computed in 64 bits, and anything above the 32-bit range is refused with the same
  // status as a failed allocation.
  if (bytes > std::numeric_limits<std::uint32_t>::max()) return kErrorCreatingList;
  auto* records = new (std::nothrow) d2xx::DeviceInfoRecord[list.NumDevices];
  if (records == nullptr) return kErrorCreatingList;

  if (const d2xx::Status status = d2xx::GetDeviceInfoList(records, &list.NumDevices);
      status != d2xx::kOk) {
    delete[] records;
    return status;
  }
  list.DeviceInfo = records;
  return d2xx::kOk;
}

void DeleteDeviceList(DeviceList& list) {
  list.NumDevices = 0;
  delete[] list.DeviceInfo;
  list.DeviceInfo = nullptr;
}

int SearchDevice(const char* serial, const DeviceList* list,
                 std::span<const std::uint32_t> supportedTypes) {
  if (serial == nullptr || list == nullptr || list->DeviceInfo == nullptr) return kDeviceNotListed;
  for (std::uint32_t index = 0; index < list->NumDevices; ++index) {
    const d2xx::DeviceInfoRecord& record = list->DeviceInfo[index];
    // The first record with a matching serial decides the result; a later record with the same
    // serial is never looked at, even when its type is supported.
    if (record.Serial() != serial) continue;
    const bool supported = std::ranges::find(supportedTypes, record.Type) != supportedTypes.end();
    return supported ? static_cast<int>(index) : kDeviceTypeNotSupported;
  }
  return kDeviceNotListed;
}

}  // namespace bridge

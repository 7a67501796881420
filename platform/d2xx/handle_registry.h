// The process's open handles and the last device-information snapshot.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/d2xx/backend.h"

namespace d2xx {

class HandleRegistry {
 public:
  static HandleRegistry& Instance();

  // Handles are never reused, so a closed handle stays invalid.
  Handle Add(std::unique_ptr<Port> port);
  // Ports are shared so that a blocking call on one handle never holds up the others.
  std::shared_ptr<Port> Find(Handle handle) const;
  std::shared_ptr<Port> Remove(Handle handle);
  // Closes every open port (the backend is being replaced).
  void Clear();

  void SetSnapshot(std::vector<DeviceInfoRecord> records);
  std::vector<DeviceInfoRecord> Snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::uintptr_t lastId_ = 0;
  std::map<Handle, std::shared_ptr<Port>> ports_;
  std::vector<DeviceInfoRecord> snapshot_;
};

}  // namespace d2xx

// Front of the driver layer: maps handles to the open ports of the current backend.
#include "platform/d2xx/d2xx.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/d2xx/backend.h"
#include "platform/d2xx/backend_select.h"
#include "platform/d2xx/handle_registry.h"

namespace d2xx {

HandleRegistry& HandleRegistry::Instance() {
  static HandleRegistry registry;
  return registry;
}

Handle HandleRegistry::Add(std::unique_ptr<Port> port) {
  std::lock_guard lock(mutex_);
  const Handle handle = reinterpret_cast<Handle>(++lastId_);
  ports_.emplace(handle, std::shared_ptr<Port>(std::move(port)));
  return handle;
}

std::shared_ptr<Port> HandleRegistry::Find(Handle handle) const {
  std::lock_guard lock(mutex_);
  const auto it = ports_.find(handle);
  return it == ports_.end() ? nullptr : it->second;
}

std::shared_ptr<Port> HandleRegistry::Remove(Handle handle) {
  std::lock_guard lock(mutex_);
  const auto it = ports_.find(handle);
  if (it == ports_.end()) return nullptr;
  auto port = std::move(it->second);
  ports_.erase(it);
  return port;
}

void HandleRegistry::Clear() {
  std::map<Handle, std::shared_ptr<Port>> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(ports_);
    snapshot_.clear();
  }
  for (auto& [handle, port] : released) port->Close();
}

void HandleRegistry::SetSnapshot(std::vector<DeviceInfoRecord> records) {
  std::lock_guard lock(mutex_);
  snapshot_ = std::move(records);
}

std::vector<DeviceInfoRecord> HandleRegistry::Snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

namespace {

// Runs `call` on the port behind `handle`, or answers the invalid-handle status.
template <typename Call>
Status WithPort(Handle handle, Call&& call) {
  const auto port = HandleRegistry::Instance().Find(handle);
  if (!port) return kInvalidHandle;
  return call(*port);
}

}  // namespace

Status CreateDeviceInfoList(std::uint32_t* deviceCount) {
  if (deviceCount == nullptr) return kInvalidParameter;
  std::vector<DeviceInfoRecord> records;
  const Status status = CurrentBackend()->EnumerateDevices(records);
  if (status != kOk) return status;
  *deviceCount = static_cast<std::uint32_t>(records.size());
  HandleRegistry::Instance().SetSnapshot(std::move(records));
  return kOk;
}

Status GetDeviceInfoList(DeviceInfoRecord* records, std::uint32_t* deviceCount) {
  if (records == nullptr || deviceCount == nullptr) return kInvalidParameter;
  const auto snapshot = HandleRegistry::Instance().Snapshot();
  // Another thread may have taken a larger snapshot since the caller sized its array.
  const std::size_t count = std::min<std::size_t>(snapshot.size(), *deviceCount);
  if (count > 0) std::memcpy(records, snapshot.data(), count * sizeof(DeviceInfoRecord));
  *deviceCount = static_cast<std::uint32_t>(count);
  return kOk;
}

Status OpenByIndex(std::uint32_t index, Handle* handle) {
  if (handle == nullptr) return kInvalidParameter;
  std::unique_ptr<Port> port;
  const Status status = CurrentBackend()->Open(index, port);
  if (status != kOk) return status;
  *handle = HandleRegistry::Instance().Add(std::move(port));
  return kOk;
}

Status Close(Handle handle) {
  const auto port = HandleRegistry::Instance().Remove(handle);
  if (!port) return kInvalidHandle;
  return port->Close();
}

Status ResetDevice(Handle handle) {
  return WithPort(handle, [](Port& port) { return port.ResetDevice(); });
}

Status Purge(Handle handle, std::uint32_t mask) {
  return WithPort(handle, [&](Port& port) { return port.Purge(mask); });
}

Status SetLatencyTimer(Handle handle, std::uint8_t milliseconds) {
  return WithPort(handle, [&](Port& port) { return port.SetLatencyTimer(milliseconds); });
}

Status SetTimeouts(Handle handle, std::uint32_t readMilliseconds, std::uint32_t writeMilliseconds) {
  return WithPort(handle,
                  [&](Port& port) { return port.SetTimeouts(readMilliseconds, writeMilliseconds); });
}

Status SetUsbParameters(Handle handle, std::uint32_t inTransferSize, std::uint32_t outTransferSize) {
  return WithPort(handle,
                  [&](Port& port) { return port.SetUsbParameters(inTransferSize, outTransferSize); });
}

Status SetFlowControl(Handle handle, std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) {
  return WithPort(handle, [&](Port& port) { return port.SetFlowControl(mode, xon, xoff); });
}

Status SetBitMode(Handle handle, std::uint8_t pinMask, std::uint8_t mode) {
  return WithPort(handle, [&](Port& port) { return port.SetBitMode(pinMask, mode); });
}

Status SetBaudRate(Handle handle, std::uint32_t baudRate) {
  return WithPort(handle, [&](Port& port) { return port.SetBaudRate(baudRate); });
}

Status Write(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* written) {
  if (written == nullptr || (buffer == nullptr && size > 0)) return kInvalidParameter;
  *written = 0;
  return WithPort(handle, [&](Port& port) {
    return port.Write(static_cast<const std::uint8_t*>(buffer), size, *written);
  });
}

Status Read(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  if (bytesRead == nullptr || (buffer == nullptr && size > 0)) return kInvalidParameter;
  *bytesRead = 0;
  return WithPort(handle, [&](Port& port) {
    return port.Read(static_cast<std::uint8_t*>(buffer), size, *bytesRead);
  });
}

Status GetQueueStatus(Handle handle, std::uint32_t* rxBytes) {
  if (rxBytes == nullptr) return kInvalidParameter;
  return WithPort(handle, [&](Port& port) { return port.GetQueueStatus(*rxBytes); });
}

Status WaitForQueue(Handle handle, std::uint32_t minBytes, std::uint32_t timeoutMicroseconds,
                    std::uint32_t* rxBytes) {
  if (rxBytes == nullptr) return kInvalidParameter;
  return WithPort(handle, [&](Port& port) {
    return port.WaitForQueue(minBytes, std::chrono::microseconds(timeoutMicroseconds), *rxBytes);
  });
}

}  // namespace d2xx

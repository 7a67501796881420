// What a backend of the driver layer provides: the list of attached channels and open channels.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/d2xx/d2xx.h"

namespace d2xx {

// One open channel. Calls may come from several threads; a port serialises them itself.
class Port {
 public:
  virtual ~Port() = default;

  virtual Status Close() = 0;
  virtual Status ResetDevice() = 0;
  virtual Status Purge(std::uint32_t mask) = 0;
  virtual Status SetLatencyTimer(std::uint8_t milliseconds) = 0;
  virtual Status SetTimeouts(std::uint32_t readMilliseconds, std::uint32_t writeMilliseconds) = 0;
  virtual Status SetUsbParameters(std::uint32_t inTransferSize, std::uint32_t outTransferSize) = 0;
  virtual Status SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) = 0;
  virtual Status SetBitMode(std::uint8_t pinMask, std::uint8_t mode) = 0;
  virtual Status SetBaudRate(std::uint32_t baudRate) = 0;
  virtual Status Write(const std::uint8_t* data, std::uint32_t size, std::uint32_t& written) = 0;
  virtual Status Read(std::uint8_t* data, std::uint32_t size, std::uint32_t& bytesRead) = 0;
  virtual Status GetQueueStatus(std::uint32_t& rxBytes) = 0;
  // Until at least `minBytes` wait in the receive queue or `timeout` passed; `rxBytes` as
  // GetQueueStatus. A backend that is told when bytes arrive overrides this; the default asks the
  // queue in short sleeps.
  virtual Status WaitForQueue(std::uint32_t minBytes, std::chrono::microseconds timeout, std::uint32_t& rxBytes) {
    // Short against the answers the bridges wait for (a millisecond and more), long enough to
    // leave the core to others.
    constexpr auto kPollInterval = std::chrono::microseconds(200);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      // Judged before the queue is asked: what arrived by the deadline still counts.
      const bool late = std::chrono::steady_clock::now() >= deadline;
      if (const Status status = GetQueueStatus(rxBytes); status != kOk) return status;
      if (rxBytes >= minBytes || late) return kOk;
      std::this_thread::sleep_for(kPollInterval);
    }
  }
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The attached channels, in the order that OpenByIndex counts them.
  virtual Status EnumerateDevices(std::vector<DeviceInfoRecord>& records) = 0;
  virtual Status Open(std::uint32_t index, std::unique_ptr<Port>& port) = 0;
};

}  // namespace d2xx

// Test support for the bridge libraries: the emulated adapters behind the driver layer, a log of
// every driver call the bridges make (with failures injected on demand), the bus trace, hex
// helpers and instance ownership.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d2xx/backend.h"
#include "simulator/scenario.h"
#include "simulator/simulated_backend.h"

namespace bridge_test {

using Bytes = std::vector<std::uint8_t>;

// "82 00 FF" <-> bytes.
Bytes FromHex(std::string_view text);
std::string ToHex(std::span<const std::uint8_t> bytes);

// Driver calls as text ("Open 0", "Reset", "Purge 3", "BitMode FF 02", "Write 84", "Read 6",
// "QueueStatus", ...), in the order made. A call repeated in a row is logged once, so that a
// polling loop shows up as one entry whatever its number of turns. Also injects driver faults
// the emulated adapter does not offer.
class CallLog {
 public:
  // Logs `call`; returns the status to fail it with if a failure was set for it.
  std::optional<d2xx::Status> Enter(const std::string& call);
  std::vector<std::string> Calls() const;
  void Clear();
  // The call whose text starts with `prefix`, after `skip` such calls have passed, fails with
  // `status` and does not reach the adapter.
  void FailNext(std::string prefix, d2xx::Status status, int skip = 0);
  // Receive-queue queries report nothing waiting, as from an adapter that stopped sampling.
  void SetQueueAlwaysEmpty(bool empty);
  bool QueueAlwaysEmpty() const;

 private:
  struct Failure {
    std::string prefix;
    d2xx::Status status;
    int skip;
  };

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::optional<Failure> failure_;
  bool queueAlwaysEmpty_ = false;
};

// The emulated adapters of `scenario`, installed as the driver layer's backend for the lifetime
// of this object, with the in-process bus trace recording.
class SimulatedBus {
 public:
  explicit SimulatedBus(const sim::Scenario& scenario = sim::Scenario::Default());
  ~SimulatedBus();

  sim::SimulatedBackend& Emulator() { return *emulator_; }
  // Channel 'A' or 'B' of the first adapter.
  sim::SimulatedChannel& Channel(char letter);
  CallLog& Log() { return *log_; }

  // Every write to the channel since the last ClearTrace, one entry per driver write.
  std::vector<Bytes> Writes(char channel) const;
  void ClearTrace();

 private:
  std::shared_ptr<sim::SimulatedBackend> emulator_;
  std::shared_ptr<CallLog> log_;
};

// One adapter with the given device type, channel A only, the Taliq chip on it. Its serial is
// `serial` on single-channel chip types, else `serial` followed by "A".
sim::Scenario SingleChannelAdapter(std::string serial, std::uint32_t type);

struct DestroyBridge {
  template <typename Bridge>
  void operator()(Bridge* bridge) const {
    bridge->DestroyInstance();
  }
};
template <typename Bridge>
using BridgePtr = std::unique_ptr<Bridge, DestroyBridge>;

}  // namespace bridge_test

#include "tests/vosklib/support/bridge_test_support.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include "platform/d2xx/backend_select.h"

namespace bridge_test {
namespace {

std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// Passes every call through to the emulated channel after logging it.
class LoggingPort : public d2xx::Port {
 public:
  LoggingPort(std::unique_ptr<d2xx::Port> port, std::shared_ptr<CallLog> log)
      : port_(std::move(port)), log_(std::move(log)) {}

  d2xx::Status Close() override {
    return Call("Close", [&] { return port_->Close(); });
  }
  d2xx::Status ResetDevice() override {
    return Call("Reset", [&] { return port_->ResetDevice(); });
  }
  d2xx::Status Purge(std::uint32_t mask) override {
    return Call("Purge " + std::to_string(mask), [&] { return port_->Purge(mask); });
  }
  d2xx::Status SetLatencyTimer(std::uint8_t ms) override {
    return Call("Latency " + std::to_string(ms), [&] { return port_->SetLatencyTimer(ms); });
  }
  d2xx::Status SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
    return Call("Timeouts " + std::to_string(readMs) + " " + std::to_string(writeMs),
                [&] { return port_->SetTimeouts(readMs, writeMs); });
  }
  d2xx::Status SetUsbParameters(std::uint32_t in, std::uint32_t out) override {
    return Call("UsbParameters " + std::to_string(in) + " " + std::to_string(out),
                [&] { return port_->SetUsbParameters(in, out); });
  }
  d2xx::Status SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) override {
    return Call("FlowControl " + HexByte(mode >> 8) + HexByte(mode & 0xFF) + " " + HexByte(xon) +
                    " " + HexByte(xoff),
                [&] { return port_->SetFlowControl(mode, xon, xoff); });
  }
  d2xx::Status SetBitMode(std::uint8_t mask, std::uint8_t mode) override {
    return Call("BitMode " + HexByte(mask) + " " + HexByte(mode),
                [&] { return port_->SetBitMode(mask, mode); });
  }
  d2xx::Status SetBaudRate(std::uint32_t rate) override {
    return Call("BaudRate " + std::to_string(rate), [&] { return port_->SetBaudRate(rate); });
  }
  d2xx::Status Write(const std::uint8_t* data, std::uint32_t size,
                     std::uint32_t& written) override {
    const std::string bytes = ToHex({data, size});
    return Call(bytes.empty() ? "Write" : "Write " + bytes,
                [&] { return port_->Write(data, size, written); });
  }
  d2xx::Status Read(std::uint8_t* data, std::uint32_t size, std::uint32_t& bytesRead) override {
    return Call("Read " + std::to_string(size), [&] { return port_->Read(data, size, bytesRead); });
  }
  d2xx::Status GetQueueStatus(std::uint32_t& rxBytes) override {
    return Call("QueueStatus", [&] {
      const d2xx::Status status = port_->GetQueueStatus(rxBytes);
      if (log_->QueueAlwaysEmpty()) rxBytes = 0;
      return status;
    });
  }

 private:
  template <typename Forward>
  d2xx::Status Call(const std::string& call, Forward&& forward) {
    if (const auto failure = log_->Enter(call)) return *failure;
    return forward();
  }

  std::unique_ptr<d2xx::Port> port_;
  std::shared_ptr<CallLog> log_;
};

class LoggingBackend : public d2xx::Backend {
 public:
  LoggingBackend(std::shared_ptr<d2xx::Backend> backend, std::shared_ptr<CallLog> log)
      : backend_(std::move(backend)), log_(std::move(log)) {}

  d2xx::Status EnumerateDevices(std::vector<d2xx::DeviceInfoRecord>& records) override {
    return backend_->EnumerateDevices(records);
  }
  d2xx::Status Open(std::uint32_t index, std::unique_ptr<d2xx::Port>& port) override {
    if (const auto failure = log_->Enter("Open " + std::to_string(index))) return *failure;
    std::unique_ptr<d2xx::Port> opened;
    const d2xx::Status status = backend_->Open(index, opened);
    if (status == d2xx::kOk) port = std::make_unique<LoggingPort>(std::move(opened), log_);
    return status;
  }

 private:
  std::shared_ptr<d2xx::Backend> backend_;
  std::shared_ptr<CallLog> log_;
};

}  // namespace

Bytes FromHex(std::string_view text) {
  Bytes bytes;
  std::istringstream stream{std::string(text)};
  std::string token;
  while (stream >> token)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
  return bytes;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += HexByte(byte);
  }
  return text;
}

std::optional<d2xx::Status> CallLog::Enter(const std::string& call) {
  std::lock_guard lock(mutex_);
  if (calls_.empty() || calls_.back() != call) calls_.push_back(call);
  if (!failure_ || !call.starts_with(failure_->prefix)) return std::nullopt;
  if (failure_->skip-- > 0) return std::nullopt;
  const d2xx::Status status = failure_->status;
  failure_.reset();
  return status;
}

std::vector<std::string> CallLog::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void CallLog::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void CallLog::FailNext(std::string prefix, d2xx::Status status, int skip) {
  std::lock_guard lock(mutex_);
  failure_ = Failure{std::move(prefix), status, skip};
}

void CallLog::SetQueueAlwaysEmpty(bool empty) {
  std::lock_guard lock(mutex_);
  queueAlwaysEmpty_ = empty;
}

bool CallLog::QueueAlwaysEmpty() const {
  std::lock_guard lock(mutex_);
  return queueAlwaysEmpty_;
}

SimulatedBus::SimulatedBus(const sim::Scenario& scenario)
    : emulator_(std::make_shared<sim::SimulatedBackend>(scenario)),
      log_(std::make_shared<CallLog>()) {
  d2xx::InstallBackend(std::make_shared<LoggingBackend>(emulator_, log_));
  emulator_->Tap().SetRecording(true);
}

SimulatedBus::~SimulatedBus() {
  // Leave no handle pointing into these adapters for the next test.
  d2xx::InstallBackend(std::make_shared<sim::SimulatedBackend>(sim::Scenario{}));
}

sim::SimulatedChannel& SimulatedBus::Channel(char letter) {
  return emulator_->Adapter(0).Channel(letter == 'A' ? 0 : 1);
}

std::vector<Bytes> SimulatedBus::Writes(char channel) const {
  std::vector<Bytes> writes;
  for (const sim::TraceEntry& entry : emulator_->Tap().Entries(channel, 'W')) {
    writes.push_back(entry.bytes);
  }
  return writes;
}

void SimulatedBus::ClearTrace() { emulator_->Tap().Clear(); }

sim::Scenario SingleChannelAdapter(std::string serial, std::uint32_t type) {
  sim::AdapterSetup adapter;
  adapter.serial = std::move(serial);
  adapter.type = type;
  adapter.hasChannelB = false;
  return sim::Scenario{{adapter}};
}

}  // namespace bridge_test

// Finding and opening one adapter the way the monitor does for a single adapter: build the device
// list, pick the supported adapter, set the SPI parameters, open both channels, set the HWA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SarnixApp/device/talq_modell.h"
#include "tools/sarnixctl/requests.h"

namespace sarnixctl {

struct SupportedAdapter {
  std::uint16_t index;   // list index of the channel-A record
  std::string serialA;   // serial of the channel-A record
  std::string description;
};

class AdapterSession {
 public:
  explicit AdapterSession(CTalqModell& model) : model_(model) {}

  // Builds the device list; the bridge's text when that fails.
  std::optional<std::string> ScanDevices();
  // Supported adapters of the last scan, in list order.
  std::vector<SupportedAdapter> SupportedAdapters();
  // Scans, chooses the adapter by `settings.serial` (or the only one) and opens it. Returns what
  // went wrong: no adapter, several to choose from, an unknown serial, or a failed opening.
  std::optional<std::string> Open(const AdapterSettings& settings);
  // Only after a successful Open.
  const SupportedAdapter& Adapter() const { return adapter_; }

 private:
  std::optional<std::string> Choose(const std::string& serial);

  CTalqModell& model_;
  SupportedAdapter adapter_{};
};

}  // namespace sarnixctl

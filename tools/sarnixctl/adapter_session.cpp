#include "tools/sarnixctl/adapter_session.h"

#include <cstdio>

namespace sarnixctl {
namespace {

std::string SerialList(const std::vector<SupportedAdapter>& adapters) {
  std::string list;
  for (const auto& adapter : adapters) list += (list.empty() ? "" : ", ") + CommonSerial(adapter.serialA);
  return list;
}

// Records of devices that another program holds open carry neither serial nor description.
int HeldDeviceCount(const _VOSK_DEVLIST& list) {
  int held = 0;
  for (std::uint32_t i = 0; i < list.NumDevices; ++i) held += list.DeviceInfo[i].SerialNumber[0] == '\0' ? 1 : 0;
  return held;
}

}  // namespace

std::optional<std::string> AdapterSession::ScanDevices() {
  model_.DeleteDeviceList();
  const d2xx::Status status = model_.CreateDeviceList();
  if (status == d2xx::kOk) return std::nullopt;
  return "cannot list the USB devices: " + model_.ErrorText(0, status);
}

std::vector<SupportedAdapter> AdapterSession::SupportedAdapters() {
  const _VOSK_DEVLIST& list = *model_.GetDeviceList();
  std::vector<SupportedAdapter> adapters;
  for (std::uint32_t i = 0; i < list.NumDevices; ++i) {
    const auto index = static_cast<std::uint16_t>(i);
    if (!model_.IsSupportedAdapter(index)) continue;
    const d2xx::DeviceInfoRecord& record = list.DeviceInfo[i];
    adapters.push_back({index, record.SerialNumber, CTalqModell::CleanDescription(record.Description)});
  }
  return adapters;
}

std::optional<std::string> AdapterSession::Choose(const std::string& serial) {
  const auto adapters = SupportedAdapters();
  if (adapters.empty()) {
    const int held = HeldDeviceCount(*model_.GetDeviceList());
    if (held == 0) return "no supported USB adapter found";
    return "no supported USB adapter is free: " + std::to_string(held) +
           " USB device channel(s) are held by another program (is the monitor running?)";
  }
  if (serial.empty()) {
    if (adapters.size() > 1) {
      return "several supported adapters found (" + SerialList(adapters) + "); choose one with --adapter";
    }
    adapter_ = adapters.front();
    return std::nullopt;
  }
  for (const auto& adapter : adapters) {
    if (serial == adapter.serialA || serial == CommonSerial(adapter.serialA)) {
      adapter_ = adapter;
      return std::nullopt;
    }
  }
  return "no supported adapter with the serial " + serial + " (found: " + SerialList(adapters) + ")";
}

std::optional<std::string> AdapterSession::Open(const AdapterSettings& settings) {
  if (auto error = ScanDevices()) return error;
  if (auto error = Choose(settings.serial)) return error;

  model_.SetSPIParameters(settings.clockDivisor, settings.waitAfterRd0);
  const d2xx::Status opened = model_.OpenDevice(adapter_.serialA.c_str());
  // Channel A counts as open even when its set-up failed after the driver opened it.
  if (!model_.IsDeviceOpen(0)) {
    return "cannot open the adapter " + CommonSerial(adapter_.serialA) + ": " + model_.ErrorText(0, opened);
  }
  if (opened != d2xx::kOk) {
    // Which bridge's text applies depends on where the opening stopped; --verbose shows it.
    std::fprintf(stderr, "sarnixctl: warning: the adapter %s opened incompletely (status %u); --verbose shows why\n",
                 CommonSerial(adapter_.serialA).c_str(), opened);
  }
  const d2xx::Status addressed = model_.SetHWA(settings.hwa);
  if (addressed != d2xx::kOk) return "cannot set the hardware address: " + model_.ErrorText(0, addressed);
  return std::nullopt;
}

}  // namespace sarnixctl

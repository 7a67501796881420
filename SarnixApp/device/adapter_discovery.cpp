#include "SarnixApp/device/adapter_discovery.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/device/device_texts.h"
#include "SarnixApp/res/string_table.h"

namespace {

template <typename Hook, typename... Args>
void Call(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace

AdapterDiscovery::AdapterDiscovery(CTalqModell& model, std::recursive_mutex& appLock,
                                   d2xx::DeviceInfoRecord& currentAdapter, AcquisitionState& state,
                                   const SettingsBlock& settings, Hooks hooks)
    : model_(model),
      appLock_(appLock),
      currentAdapter_(currentAdapter),
      state_(state),
      settings_(settings),
      hooks_(std::move(hooks)),
      preferredSerial_(currentAdapter.Serial()) {
  messages_.On(msg::kDeviceScanFinished, [this](std::uintptr_t, std::intptr_t) { OnDeviceScanFinished(); });
}

AdapterDiscovery::~AdapterDiscovery() {
  if (scanThread_.joinable()) scanThread_.join();
}

void AdapterDiscovery::StartDeviceScan() {
  if (scanRunning_) return;
  if (scanThread_.joinable()) scanThread_.join();  // the previous scan is done or just posting
  scanRunning_ = true;
  scanThread_ = std::thread([this] { RunScan(); });
}

void AdapterDiscovery::RunScan() {
  d2xx::Status status;
  {
    std::lock_guard lock(appLock_);
    if (model_.GetDeviceList()->DeviceInfo != nullptr) model_.DeleteDeviceList();
    status = model_.CreateDeviceList();
  }
  // The list is built: the next tick may scan again, even before this result is handled.
  scanRunning_ = false;
  // A failed scan reports nothing; the next one tries again.
  if (status == d2xx::kOk) messages_.Post(msg::kDeviceScanFinished);
}

bool AdapterDiscovery::TakeDeviceList() {
  std::lock_guard lock(appLock_);
  const _VOSK_DEVLIST& list = *model_.GetDeviceList();
  const int count = static_cast<int>(list.NumDevices);
  if (count == knownDeviceCount_) return false;
  knownDeviceCount_ = count;
  adapters_.clear();
  for (int index = 0; index < count; ++index) {
    if (model_.IsSupportedAdapter(static_cast<std::uint16_t>(index))) adapters_.push_back(list.DeviceInfo[index]);
  }
  if (selectedRow_ >= static_cast<int>(adapters_.size())) selectedRow_ = -1;
  return true;
}

void AdapterDiscovery::OnDeviceScanFinished() {
  const std::size_t adaptersBefore = adapters_.size();
  if (!TakeDeviceList()) return;  // the same number of devices: nothing was plugged or unplugged
  emit RowsChanged();
  DebugPrint("OnDeviceConnected : %d device(s) found\r\n", static_cast<int>(adapters_.size()));

  if (adapters_.size() < adaptersBefore) {
    if (RowOf(currentAdapter_.Serial()) < 0) OnDeviceRemoved(CommonSerial(currentAdapter_.Serial()));
    return;
  }
  if (adapters_.size() == 1) {
    OpenRow(0);
  } else if (adapters_.size() > 1) {
    if (const int preferred = RowOf(preferredSerial_); preferred >= 0) {
      OpenRow(preferred);
    } else {
      ShowDialog();
    }
  }
}

int AdapterDiscovery::RowOf(std::string_view serial) const {
  const auto found =
      std::find_if(adapters_.begin(), adapters_.end(), [&](const auto& adapter) { return adapter.Serial() == serial; });
  return found == adapters_.end() ? -1 : static_cast<int>(found - adapters_.begin());
}

void AdapterDiscovery::SelectAdapter(int row) {
  if (row >= 0 && row < static_cast<int>(adapters_.size())) preferredSerial_ = adapters_[row].Serial();
  OpenRow(row);
}

void AdapterDiscovery::OpenRow(int row) {
  selectedRow_ = row;
  OnAdapterSelected();
  emit RowsChanged();
}

void AdapterDiscovery::OnAdapterSelected() {
  if (selectedRow_ < 0 || selectedRow_ >= static_cast<int>(adapters_.size())) return;
  const d2xx::DeviceInfoRecord& adapter = adapters_[selectedRow_];
  const std::string serial(adapter.Serial());
  if (model_.IsDeviceOpen(0) && adapter.Serial() == currentAdapter_.Serial()) return;

  {
    std::lock_guard lock(appLock_);
    model_.SetSPIParameters(settings_.SPI_ClockDivisor, settings_.SPI_WaitAfterRD0);
    model_.OpenDevice(serial.c_str());
  }
  // Channel A counts as open once the driver opened it, even if setting it up failed afterwards;
  // the bridge's text for that is already in the debug output.
  if (model_.IsDeviceOpen(0)) {
    AdoptOpenedAdapter(adapter);
  } else {
    selectedRow_ = -1;
    ReportNoDevice();
    Call(hooks_.showError, StringTableText(ids::kOpenAdapterFailed));
  }
  Call(hooks_.deviceStatusChanged);
}

void AdapterDiscovery::AdoptOpenedAdapter(const d2xx::DeviceInfoRecord& adapter) {
  model_.SetHWA(settings_.SPI_HWA);
  currentAdapter_ = adapter;
  if (preferredSerial_.empty()) preferredSerial_ = adapter.Serial();
  std::string name = kDualChannelName;
  if (!model_.IsDeviceOpen(1)) {
    const std::string description = CTalqModell::CleanDescription(adapter.Description);
    name = description.substr(0, description.size() - std::min<std::size_t>(2, description.size()));  // " A"
  }
  std::memset(currentAdapter_.Description, 0, sizeof currentAdapter_.Description);
  name.copy(currentAdapter_.Description, sizeof currentAdapter_.Description - 1);
  for (auto& chipType : state_.ChipType) chipType = 0;  // the view identifies the chips anew
  Call(hooks_.showStatus, DeviceStatusText(QString::fromStdString(name), ChipText(chip::kChipUnknown)));
}

void AdapterDiscovery::ReportNoDevice() {
  currentAdapter_ = d2xx::DeviceInfoRecord{};
  Call(hooks_.showStatus, StringTableText(ids::kNoDevice));
  Call(hooks_.showIndicator, 0);
}

void AdapterDiscovery::OnDeviceRemoved(const std::string& commonSerial) {
  bool wasOpen = false;
  {
    std::lock_guard lock(appLock_);
    wasOpen = model_.IsDeviceOpen(0);
    if (wasOpen) model_.CloseDevices();
    model_.DeleteDeviceList();
  }
  if (!wasOpen) return;
  ReportNoDevice();
  Call(hooks_.deviceStatusChanged);
  DebugPrint("OnDeviceRemoved : %s\r\n", commonSerial.c_str());
}

void AdapterDiscovery::ShowDialog() {
  Call(hooks_.closeAboutBox);
  emit RowsChanged();
  Call(hooks_.showDialog);
}

void AdapterDiscovery::ResetAdapterList() {
  knownDeviceCount_ = -1;
  adapters_.clear();
  selectedRow_ = -1;
  emit RowsChanged();
}

std::vector<QString> AdapterDiscovery::RowTexts() const {
  const std::string_view current = currentAdapter_.Serial();
  std::vector<QString> rows;
  for (const auto& adapter : adapters_) {
    const std::string_view serial = adapter.Serial();
    // An adapter another program holds has no serial to show; the one open here says so.
    QString text = serial.empty() ? StringTableText(ids::kInUse) : QString::fromStdString(CommonSerial(serial));
    if (!serial.empty() && serial == current) text += QStringLiteral("  ") + StringTableText(ids::kOpenInThisMonitor);
    rows.push_back(text);
  }
  return rows;
}

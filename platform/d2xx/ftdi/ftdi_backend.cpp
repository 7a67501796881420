/*
 * Lists real adapters by scanning the USB bridges, marking the channels this program holds and
 * expanding each device into per-channel records, which are kept as the latest snapshot. Open
 * resolves a list index through that snapshot's LocationId to bus, address and channel. One mutex
 * guards the snapshot.
 */
#include "platform/d2xx/ftdi/ftdi_backend.h"

#include <iostream>
#include <mutex>
#include <optional>

#include "platform/d2xx/ftdi/access_problem_log.h"
#include "platform/d2xx/ftdi/channel_records.h"
#include "platform/d2xx/ftdi/ftdi_port.h"
#include "platform/d2xx/ftdi/open_channels.h"
#include "platform/d2xx/ftdi/usb_scan.h"

namespace d2xx {
namespace {

class FtdiBackend final : public Backend {
 public:
  explicit FtdiBackend(std::filesystem::path sysfsDevices) : sysfsDevices_(std::move(sysfsDevices)) {}

  Status EnumerateDevices(std::vector<DeviceInfoRecord>& records) override {
    std::lock_guard lock(mutex_);
    records = TakeSnapshot();
    return kOk;
  }

  // Counts the list last handed out, so an index names the channel its caller saw.
  Status Open(std::uint32_t index, std::unique_ptr<Port>& port) override {
    ftdi::ChannelLocation location;
    {
      std::lock_guard lock(mutex_);
      // With no list handed out yet, a fresh scan supplies one, so an index still resolves.
      const std::vector<DeviceInfoRecord>& records = snapshot_ ? *snapshot_ : TakeSnapshot();
      if (index >= records.size()) {
        return kDeviceNotFound;
      }
      location = ftdi::ChannelLocationOf(records[index].LocationId);
    }
    // Opens after the lock is released, so enumeration is not held up meanwhile.
    return ftdi::OpenFtdiChannel(location, accessProblems_, openChannels_, port);
  }

 private:
  const std::vector<DeviceInfoRecord>& TakeSnapshot() {
    std::vector<DeviceInfoRecord> records;
    for (ftdi::UsbBridgeDevice& device : ftdi::ScanUsbBridges(sysfsDevices_, accessProblems_)) {
      // Channels this program holds keep their names in the records, while others show as held
      // elsewhere.
      device.channelsOpenHere = openChannels_->ChannelsOf(device.bus, device.address);
      ftdi::AppendChannelRecords(device, records);
    }
    // Replaces any earlier snapshot; the returned reference lives until the next scan.
    return snapshot_.emplace(std::move(records));
  }

  const std::filesystem::path sysfsDevices_;
  std::mutex mutex_;
  ftdi::AccessProblemLog accessProblems_{std::cerr};
  const std::shared_ptr<ftdi::OpenChannels> openChannels_ = std::make_shared<ftdi::OpenChannels>();
  std::optional<std::vector<DeviceInfoRecord>> snapshot_;
};

}  // namespace

std::shared_ptr<Backend> MakeFtdiBackend(std::filesystem::path sysfsDevices) {
  return std::make_shared<FtdiBackend>(std::move(sysfsDevices));
}

}  // namespace d2xx

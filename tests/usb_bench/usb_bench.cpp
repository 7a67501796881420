#include "tests/usb_bench/usb_bench.h"

#include "platform/d2xx/backend_select.h"
#include "platform/d2xx/ftdi/channel_records.h"
#include "platform/d2xx/ftdi/ftdi_backend.h"
#include "simulator/mpsse_commands.h"

namespace usb_bench {
namespace {

// The emulated adapter as the chip behind a fake USB device.
class EmulatedBridge final : public fake_usb::BridgeChip {
 public:
  explicit EmulatedBridge(sim::SimulatedAdapter& adapter) : adapter_(adapter) {}

  bool IsPlugged() const override { return adapter_.IsPlugged(); }

  bool HeldElsewhere(unsigned channel) const override {
    const int index = static_cast<int>(channel);
    return adapter_.HasChannel(index) && adapter_.Channel(index).Setup().inUse;
  }

  d2xx::Status OpenChannel(unsigned channel, std::unique_ptr<d2xx::Port>& port) override {
    const int index = static_cast<int>(channel);
    if (!adapter_.HasChannel(index)) return d2xx::kDeviceNotFound;
    return adapter_.Channel(index).Open(adapter_.SharedChannel(index), port);
  }

 private:
  sim::SimulatedAdapter& adapter_;
};

std::uint16_t BcdDeviceOf(std::uint32_t type) {
  switch (type) {
    case d2xx::kType2232C: return 0x0500;
    case d2xx::kType232R: return 0x0600;
    case d2xx::kType4232H: return 0x0800;
    case d2xx::kType232H: return 0x0900;
    default: return 0x0700;
  }
}

// The record's text bytes are Latin-1: each byte is the code point of its character.
std::u16string Widened(const std::string& text) {
  std::u16string wide;
  for (const char c : text) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

// The USB device an emulated adapter appears as: its chip type's interfaces, the scenario's product
// and serial strings byte for byte, adapter n on port n + 1 of the root hub.
fake_usb::DeviceDescription DescriptionOf(const sim::AdapterSetup& setup, std::size_t adapterIndex) {
  fake_usb::DeviceDescription description;
  description.portPath = {static_cast<std::uint8_t>(adapterIndex + 1)};
  description.bcdDevice = BcdDeviceOf(setup.type);
  description.channels = d2xx::ftdi::ChannelCountOf(setup.type);
  description.highSpeed = sim::IsHighSpeedChip(setup.type);
  description.product = Widened(setup.description);
  description.serial = Widened(setup.serial);
  return description;
}

}  // namespace

UsbBench::UsbBench(const sim::Scenario& scenario, const Adjust& adjust)
    : emulator_(std::make_shared<sim::SimulatedBackend>(scenario)) {
  fake_usb::UsbBus& bus = fake_usb::UsbBus::Instance();
  for (std::size_t i = 0; i < emulator_->AdapterCount(); ++i) {
    fake_usb::DeviceDescription description = DescriptionOf(emulator_->Adapter(i).Setup(), i);
    if (adjust) adjust(i, description);
    devices_.push_back(bus.Attach(description, std::make_shared<EmulatedBridge>(emulator_->Adapter(i))));
  }
  d2xx::InstallBackend(d2xx::MakeFtdiBackend(bus.SysfsDevices()));
}

UsbBench::~UsbBench() {
  d2xx::InstallBackend(nullptr);
  fake_usb::UsbBus::Instance().Clear();
}

}  // namespace usb_bench

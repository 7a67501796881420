// The emulated adapters plugged into the fake USB bus, with the libftdi1 backend installed as the
// driver layer's backend: the real libftdi1 and the real backend run on the emulated chips.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "simulator/scenario.h"
#include "simulator/simulated_backend.h"
#include "tests/usb_bench/fake_libusb/usb_bus.h"

namespace usb_bench {

// The USB device an emulated adapter appears as (FT2232H: two interfaces), its product and serial
// strings taken from the scenario byte for byte.
fake_usb::DeviceDescription DescriptionOf(const sim::AdapterSetup& setup, std::size_t adapterIndex);

class UsbBench {
 public:
  using Adjust = std::function<void(std::size_t adapterIndex, fake_usb::DeviceDescription&)>;

  // Plugs in the scenario's adapters (each description first passed through `adjust`).
  explicit UsbBench(const sim::Scenario& scenario = sim::Scenario::Default(), const Adjust& adjust = {});
  // Uninstalls the backend, which closes what it still has open, then empties the bus.
  ~UsbBench();
  UsbBench(const UsbBench&) = delete;
  UsbBench& operator=(const UsbBench&) = delete;

  sim::SimulatedBackend& Emulator() { return *emulator_; }
  fake_usb::DeviceHandle& Device(std::size_t adapterIndex = 0) { return devices_.at(adapterIndex); }

 private:
  std::shared_ptr<sim::SimulatedBackend> emulator_;
  std::vector<fake_usb::DeviceHandle> devices_;
};

}  // namespace usb_bench

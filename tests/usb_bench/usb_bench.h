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

class UsbBench {
 public:
  using Adjust = std::function<void(std::size_t adapterIndex, fake_usb::DeviceDescription&)>;

  // Plugs in the scenario's adapters, each as the USB device of its chip type with the scenario's
  // product and serial strings (first passed through `adjust`).
  explicit UsbBench(const sim::Scenario& scenario = sim::Scenario::Default(), const Adjust& adjust = {});
  // Uninstalls the backend, which closes what it still has open, then empties the bus.
  ~UsbBench();
  UsbBench(const UsbBench&) = delete;
  UsbBench& operator=(const UsbBench&) = delete;

  sim::SimulatedBackend& Emulator() { return *emulator_; }
  fake_usb::PluggedDevice& Device(std::size_t adapterIndex = 0) { return devices_.at(adapterIndex); }

 private:
  std::shared_ptr<sim::SimulatedBackend> emulator_;
  std::vector<fake_usb::PluggedDevice> devices_;
};

}  // namespace usb_bench

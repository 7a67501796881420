// VOSKswLib: SPI master in software on one channel of the USB bridge chip, for the Morva module
// on channel B of the adapter. The channel stays in normal mode between transfers; each transfer
// switches it into asynchronous bit-bang mode, writes one pin pattern per byte and, for reads,
// decodes the chip's answer from the pin samples that come back.
//
// Same calling order and status convention as CVOSK (vosklib/vosk.h); code 196 means "Error
// while reading data." here. Nothing throws.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/d2xx/d2xx.h"
#include "vosklib/common/bridge_export.h"
#include "vosklib/common/device_list.h"
#include "vosklib/common/dll_version.h"

// The adapter list: the same list CVOSK builds, so one list serves both bridges.
using _VOSKSW_DEVLIST = bridge::DeviceList;

class CVOSKsw;

extern "C" {
// A new instance, or null when no memory is left. Destroy it with DestroyInstance.
SARNIX_BRIDGE_API CVOSKsw* CVOSKsw_CreateInstance() noexcept;
// Fills the version record (Size must be 20) with this library's file version.
SARNIX_BRIDGE_API bridge::VersionResult CVOSKsw_DllGetVersion(
    bridge::DllVersionInfo* version) noexcept;
}

class SARNIX_BRIDGE_API CVOSKsw {
 public:
  CVOSKsw(const CVOSKsw&) = delete;
  CVOSKsw& operator=(const CVOSKsw&) = delete;

  // Closes an open channel and deletes the instance.
  void DestroyInstance() noexcept;

  d2xx::Status CreateFTDIDeviceList(_VOSKSW_DEVLIST* list) noexcept;
  void DeleteFTDIDevicesList(_VOSKSW_DEVLIST* list) noexcept;
  // Index of the record with exactly this serial; -1 not listed, -2 listed but of a chip type
  // this library does not drive.
  int SearchFTDIDevice(const char* serial, const _VOSKSW_DEVLIST* list) noexcept;

  // Opens the channel in normal mode; `rate` goes to the driver's baud-rate call and paces the
  // pin states in bit-bang mode.
  d2xx::Status OpenBySN(const char* serial, const _VOSKSW_DEVLIST* list,
                        std::uint32_t rate) noexcept;
  d2xx::Status CloseDevice() noexcept;
  int IsDeviceOpen() const noexcept;
  void GetErrorDescription(d2xx::Status code, char* text, std::uint32_t size) const noexcept;

  // Register transfers. Writes wait 8 ms after each byte. WriteRegister16/32 write byte by byte
  // through WriteRegister8 without a hardware address: their `hwa` is ignored.
  d2xx::Status WriteRegister8(std::uint8_t reg, std::uint8_t value, std::uint8_t hwa) noexcept;
  d2xx::Status WriteRegister16(std::uint8_t reg, std::uint16_t value, std::uint8_t hwa) noexcept;
  d2xx::Status WriteRegister32(std::uint8_t reg, std::uint32_t value, std::uint8_t hwa) noexcept;
  // `wait`: pause states after the RD0 word, at most 72. 196 when no answer could be decoded
  // within 500 ms; `value` is then unchanged.
  d2xx::Status ReadRegister32(std::uint8_t reg, std::uint32_t& value, std::uint8_t hwa,
                              std::uint8_t wait) noexcept;
  // One raw SPI word; `answer` receives the chip's 16 bits.
  d2xx::Status SPIAccess(std::uint16_t word, std::uint16_t& answer) noexcept;

 private:
  friend CVOSKsw* ::CVOSKsw_CreateInstance() noexcept;

  CVOSKsw() = default;
  virtual ~CVOSKsw();

  // The chip's answer from the pin samples collected so far: 0, or 196 while incomplete.
  static d2xx::Status ExtractData(const std::uint8_t* samples, std::size_t count,
                                  std::uint32_t& value);
  static d2xx::Status ExtractData(const std::uint8_t* samples, std::size_t count,
                                  std::uint16_t& value);

  // Under Lock, with the channel in bit-bang mode for the duration of `transfer`.
  d2xx::Status RunBitBangTransfer(const std::function<d2xx::Status(d2xx::Handle)>& transfer);
  d2xx::Status WriteBytes(std::uint8_t reg, std::uint32_t value, unsigned byteCount);
  d2xx::Status CloseChannel();

  // Null while closed. Set and cleared under Lock; IsDeviceOpen reads it without the lock.
  std::atomic<d2xx::Handle> Handle{nullptr};
  // Serialises open, close and every whole transfer: bit-bang mode exists only inside it, so
  // two threads never mix patterns on the pins.
  std::recursive_mutex Lock;
};

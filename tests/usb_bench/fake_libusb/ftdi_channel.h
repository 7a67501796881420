// The USB face of one channel of an FTDI bridge: the vendor control requests and the bulk pipes,
// served by the emulated channel's driver port.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d2xx/backend.h"

namespace fake_usb {

// Undoes the divisor encoding of the set-baud-rate request: the 14-bit integer part, the
// three-bit fraction code in value bits 15-14 and one more bit (index bit 8 on high-speed chips,
// index bit 0 on the others), and on high-speed chips index bit 9 choosing the 12 MHz base over
// 3 MHz. Returns the baud rate the chip runs at.
std::uint32_t DecodeBaudRate(std::uint16_t value, std::uint16_t index, bool highSpeedChip);

class FtdiChannel {
 public:
  FtdiChannel(std::unique_ptr<d2xx::Port> port, bool highSpeedChip, unsigned maxPacketSize);
  ~FtdiChannel();

  // A vendor request addressed to this channel: a libusb result.
  int Control(std::uint8_t request, std::uint16_t value, std::uint16_t index);
  int BulkOut(const std::uint8_t* data, int length, int& transferred);
  // Packets of the endpoint's size, each opened by the two modem-status bytes; a packet that is
  // not full (sent when the latency timer runs out) ends the transfer.
  int BulkIn(std::uint8_t* data, int length, int& transferred, unsigned timeoutMs);

 private:
  std::unique_ptr<d2xx::Port> port_;
  const bool highSpeedChip_;
  const unsigned maxPacketSize_;
};

}  // namespace fake_usb

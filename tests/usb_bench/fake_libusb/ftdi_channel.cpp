#include "tests/usb_bench/fake_libusb/ftdi_channel.h"

#include <libusb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace fake_usb {
namespace {

// Vendor requests of the FTDI bridges.
enum Request : std::uint8_t {
  kReset = 0x00,
  kSetFlowControl = 0x02,
  kSetBaudRate = 0x03,
  kSetLatencyTimer = 0x09,
  kSetBitMode = 0x0B,
};

// Values of the reset request: the whole channel, the data on its way to the chip, the data on its
// way to the host.
enum ResetValue : std::uint16_t { kResetChannel = 0, kFlushToChip = 1, kFlushToHost = 2 };

// Every bulk IN packet opens with the modem and line status (CTS, DSR set; transmitter empty).
constexpr std::array<std::uint8_t, 2> kModemStatus = {0x31, 0x60};

constexpr std::uint8_t kPowerOnLatencyMs = 16;

int Result(d2xx::Status status) {
  switch (status) {
    case d2xx::kOk: return LIBUSB_SUCCESS;
    case d2xx::kInvalidParameter:
    case d2xx::kInvalidBaudRate: return LIBUSB_ERROR_PIPE;  // the chip stalls a request it refuses
    default: return LIBUSB_ERROR_IO;
  }
}

}  // namespace

std::uint32_t DecodeBaudRate(std::uint16_t value, std::uint16_t index, bool highSpeedChip) {
  const std::uint32_t encoded =
      highSpeedChip ? value | (std::uint32_t{index & 0xFF00u} << 8) : value | (std::uint32_t{index & 0x1u} << 16);
  const double base = (highSpeedChip && (encoded & 0x20000)) ? 12e6 : 3e6;
  // Fraction code -> eighths of the divisor.
  static constexpr std::array<unsigned, 8> kEighths = {0, 4, 2, 1, 3, 5, 6, 7};
  const unsigned integer = encoded & 0x3FFF;
  const unsigned code = (encoded >> 14) & 0x7;
  unsigned divisorEighths = integer * 8 + kEighths[code];
  if (code == 0 && integer == 0) divisorEighths = 8;   // divisor 1
  if (code == 0 && integer == 1) divisorEighths = 12;  // divisor 1.5
  return static_cast<std::uint32_t>(std::lround(base * 8 / divisorEighths));
}

FtdiChannel::FtdiChannel(std::unique_ptr<d2xx::Port> port, bool highSpeedChip, unsigned maxPacketSize)
    : port_(std::move(port)), highSpeedChip_(highSpeedChip), maxPacketSize_(maxPacketSize) {
  // A packet that is not full leaves the chip when the latency timer runs out.
  port_->SetTimeouts(kPowerOnLatencyMs, 0);
}

FtdiChannel::~FtdiChannel() { port_->Close(); }

int FtdiChannel::Control(std::uint8_t request, std::uint16_t value, std::uint16_t index) {
  switch (request) {
    case kReset:
      if (value == kResetChannel) return Result(port_->ResetDevice());
      if (value == kFlushToChip) return Result(port_->Purge(d2xx::kPurgeTx));
      if (value == kFlushToHost) return Result(port_->Purge(d2xx::kPurgeRx));
      return LIBUSB_ERROR_PIPE;
    case kSetFlowControl:
      return Result(port_->SetFlowControl(index & 0xFF00, value & 0xFF, value >> 8));
    case kSetBaudRate:
      return Result(port_->SetBaudRate(DecodeBaudRate(value, index, highSpeedChip_)));
    case kSetLatencyTimer: {
      const auto milliseconds = static_cast<std::uint8_t>(value);
      const d2xx::Status status = port_->SetLatencyTimer(milliseconds);
      if (status == d2xx::kOk) port_->SetTimeouts(milliseconds, 0);
      return Result(status);
    }
    case kSetBitMode:
      return Result(port_->SetBitMode(value & 0xFF, value >> 8));
    default:
      return LIBUSB_ERROR_PIPE;
  }
}

int FtdiChannel::BulkOut(const std::uint8_t* data, int length, int& transferred) {
  std::uint32_t written = 0;
  const int result = Result(port_->Write(data, static_cast<std::uint32_t>(length), written));
  transferred = static_cast<int>(written);
  return result;
}

int FtdiChannel::BulkIn(std::uint8_t* data, int length, int& transferred, unsigned timeoutMs) {
  transferred = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int packet = std::min(static_cast<int>(maxPacketSize_), length - transferred);
    if (packet < static_cast<int>(kModemStatus.size())) return LIBUSB_SUCCESS;
    std::copy(kModemStatus.begin(), kModemStatus.end(), data + transferred);
    const auto room = static_cast<std::uint32_t>(packet - kModemStatus.size());
    std::uint32_t got = 0;
    // Waits for a full packet at most until the latency timer runs out.
    if (const d2xx::Status status = port_->Read(data + transferred + kModemStatus.size(), room, got);
        status != d2xx::kOk) {
      return Result(status);
    }
    transferred += static_cast<int>(kModemStatus.size() + got);
    if (got < room || transferred == length) return LIBUSB_SUCCESS;
    if (timeoutMs != 0 && std::chrono::steady_clock::now() >= deadline) return LIBUSB_ERROR_TIMEOUT;
  }
}

}  // namespace fake_usb

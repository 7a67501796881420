#include "platform/d2xx/ftdi/ftdi_port.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/d2xx/ftdi/usb_scan.h"

namespace d2xx::ftdi {
namespace {

// The vendor driver's numbering of bit modes and flow control is the chip's, as is libftdi's.
static_assert(int{kBitModeReset} == BITMODE_RESET && int{kBitModeAsyncBitBang} == BITMODE_BITBANG &&
              int{kBitModeMpsse} == BITMODE_MPSSE);
static_assert(kFlowNone == SIO_DISABLE_FLOW_CTRL && kFlowRtsCts == SIO_RTS_CTS_HS &&
              kFlowDtrDsr == SIO_DTR_DSR_HS && kFlowXonXoff == SIO_XON_XOFF_HS);

// The chip answers every bulk IN transfer within its latency timer, at most this long, even when it
// has nothing to send; a fetch still open after twice that means it stopped answering.
constexpr unsigned kMaxLatencyTimerMs = 255;
constexpr unsigned kFetchTimeoutMs = 2 * kMaxLatencyTimerMs;
// libftdi gives every control request its write time-out; the chip answers them at once, so this
// bound only ends the wait for a chip or hub that stopped answering. The bridges' write time-out
// applies to the bulk writes.
constexpr int kControlTimeoutMs = 1000;
// Linux splits larger bulk transfers, which older kernels mishandle (libftdi caps them alike).
constexpr std::uint32_t kMaxInTransferSize = 16384;
constexpr std::uint32_t kPowerOnInTransferSize = 4096;
constexpr std::size_t kModemStatusBytes = 2;

// Results of ftdi_usb_open_dev that say something about the device.
constexpr int kOpenConfigurationFailed = -3;
constexpr int kOpenRefused = -4;  // libusb_open failed: no permission, or the device just went
constexpr int kOpenClaimFailed = -5;  // another program holds the interface
constexpr int kOpenResetFailed = -6;
constexpr int kOpenBaudRateFailed = -7;
constexpr int kOpenNotPermitted = -8;  // detaching the kernel driver was not allowed
// ftdi_set_baudrate's result for a rate the chip cannot produce.
constexpr int kBaudRateUnsupported = -1;

int ClampToInt(std::uint32_t value) {
  return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
}

// Why libusb_open refused `device`: a missing permission is told to `accessProblems`.
Status OpenRefusalStatus(libusb_device* device, const ChannelLocation& location,
                         AccessProblemLog& accessProblems) {
  libusb_device_handle* handle = nullptr;
  const int result = libusb_open(device, &handle);
  if (result == LIBUSB_SUCCESS) {
    libusb_close(handle);
    return kDeviceNotOpened;  // it opens now: it was held up for a moment
  }
  if (result == LIBUSB_ERROR_NO_DEVICE) return kDeviceNotFound;
  if (result == LIBUSB_ERROR_ACCESS) accessProblems.NoteNoAccess(location.bus, location.address);
  return kDeviceNotOpened;
}

Status OpenFailureStatus(int result, libusb_device* device, const ChannelLocation& location,
                         AccessProblemLog& accessProblems) {
  switch (result) {
    case kOpenRefused: return OpenRefusalStatus(device, location, accessProblems);
    case kOpenNotPermitted:
      accessProblems.NoteNoAccess(location.bus, location.address);
      return kDeviceNotOpened;
    case kOpenConfigurationFailed:
    case kOpenClaimFailed: return kDeviceNotOpened;
    case kOpenResetFailed:
    case kOpenBaudRateFailed: return kIoError;
    default: return kOtherError;  // descriptors or configuration could not be read
  }
}

bool IsValidTransferSize(std::uint32_t size) {
  return size >= 64 && size <= 65536 && size % 64 == 0;
}

bool IsKnownFlowControl(std::uint16_t mode) {
  return mode == kFlowNone || mode == kFlowRtsCts || mode == kFlowDtrDsr || mode == kFlowXonXoff;
}

Status ArgumentCheck(bool valid, Status refusal = kInvalidParameter) {
  return valid ? kOk : refusal;
}

}  // namespace

void AppendPacketPayloads(std::span<const std::uint8_t> transfer, std::size_t packetSize,
                          std::vector<std::uint8_t>& received) {
  for (std::size_t offset = 0; offset < transfer.size(); offset += packetSize) {
    const std::span<const std::uint8_t> packet =
        transfer.subspan(offset, std::min(packetSize, transfer.size() - offset));
    if (packet.size() > kModemStatusBytes) {
      received.insert(received.end(), packet.begin() + kModemStatusBytes, packet.end());
    }
  }
}

FtdiPort::FtdiPort(FtdiContextPtr context, std::unique_ptr<OpenChannels::Hold> hold)
    : context_(std::move(context)), hold_(std::move(hold)), transfer_(kPowerOnInTransferSize) {
  context_->usb_write_timeout = kControlTimeoutMs;
}

FtdiPort::~FtdiPort() {
  std::lock_guard lock(mutex_);
  if (context_) {
    ReleaseChannel();
  }
}

template <typename Call>
Status FtdiPort::Serialised(Status argumentCheck, Call call) {
  std::lock_guard lock(mutex_);
  if (!context_) {
    return kInvalidHandle;
  }
  if (argumentCheck != kOk) {
    return argumentCheck;
  }
  if (deviceGone_) {
    return kIoError;
  }
  return call(context_.get());
}

Status FtdiPort::Failed(Status whilePresent) {
  if (!DeviceGone()) {
    return whilePresent;
  }
  deviceGone_ = true;
  received_.clear();
  return kIoError;
}

bool FtdiPort::DeviceGone() const {
  int configuration = 0;
  return context_->usb_dev == nullptr ||
         libusb_get_configuration(context_->usb_dev, &configuration) == LIBUSB_ERROR_NO_DEVICE;
}

Status FtdiPort::FetchArrived(ftdi_context* context) {
  if (context->usb_dev == nullptr) {
    return Failed(kIoError);
  }
  int transferred = 0;
  const int result = libusb_bulk_transfer(context->usb_dev, static_cast<unsigned char>(context->out_ep),
                                          transfer_.data(), static_cast<int>(transfer_.size()),
                                          &transferred, kFetchTimeoutMs);
  if (result != LIBUSB_SUCCESS) {
    return Failed(kIoError);
  }
  const std::size_t packetSize = context->max_packet_size > 0 ? context->max_packet_size : 64;
  AppendPacketPayloads(std::span(transfer_).first(static_cast<std::size_t>(transferred)), packetSize,
                       received_);
  return kOk;
}

std::uint32_t FtdiPort::TakeReceived(std::uint8_t* data, std::uint32_t size) {
  const std::size_t count = std::min<std::size_t>(size, received_.size());
  std::copy_n(received_.begin(), count, data);
  received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(count));
  return static_cast<std::uint32_t>(count);
}

Status FtdiPort::ReleaseChannel() {
  // Releasing the interface also hands the channel back to the kernel serial driver. A device that
  // is gone cannot refuse: closing it succeeds.
  const bool present = !deviceGone_ && !DeviceGone();
  const int result = deviceGone_ ? 0 : ftdi_usb_close(context_.get());
  context_.reset();
  hold_.reset();
  received_.clear();
  return result < 0 && present ? kIoError : kOk;
}

Status FtdiPort::Close() {
  std::lock_guard lock(mutex_);
  return context_ ? ReleaseChannel() : kInvalidHandle;
}

Status FtdiPort::ResetDevice() {
  return Serialised(kOk, [&](ftdi_context* context) -> Status {
    received_.clear();
    return ftdi_usb_reset(context) < 0 ? Failed(kIoError) : kOk;
  });
}

Status FtdiPort::Purge(std::uint32_t mask) {
  const Status arguments = ArgumentCheck((mask & ~std::uint32_t{kPurgeRx | kPurgeTx}) == 0);
  return Serialised(arguments, [&](ftdi_context* context) -> Status {
    // The vendor driver's receive buffer holds what came from the chip: libftdi's tciflush
    // (libftdi's older purge_rx/purge_tx calls had the two directions the other way round).
    if (mask & kPurgeRx) {
      received_.clear();
      if (ftdi_tciflush(context) < 0) {
        return Failed(kIoError);
      }
    }
    if ((mask & kPurgeTx) && ftdi_tcoflush(context) < 0) {
      return Failed(kIoError);
    }
    return kOk;
  });
}

Status FtdiPort::SetLatencyTimer(std::uint8_t milliseconds) {
  const Status arguments = ArgumentCheck(milliseconds != 0);
  return Serialised(arguments, [&](ftdi_context* context) -> Status {
    return ftdi_set_latency_timer(context, milliseconds) < 0 ? Failed(kIoError) : kOk;
  });
}

Status FtdiPort::SetTimeouts(std::uint32_t readMilliseconds, std::uint32_t writeMilliseconds) {
  return Serialised(kOk, [&](ftdi_context*) -> Status {
    readTimeoutMs_ = readMilliseconds;
    writeTimeoutMs_ = writeMilliseconds;
    return kOk;
  });
}

Status FtdiPort::SetUsbParameters(std::uint32_t inTransferSize, std::uint32_t /*outTransferSize*/) {
  // The out size is ignored, as by the vendor driver; writes go out in libftdi's chunks.
  const Status arguments = ArgumentCheck(IsValidTransferSize(inTransferSize));
  return Serialised(arguments, [&](ftdi_context*) -> Status {
    transfer_.resize(std::min(inTransferSize, kMaxInTransferSize));
    return kOk;
  });
}

Status FtdiPort::SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) {
  const Status arguments = ArgumentCheck(IsKnownFlowControl(mode));
  return Serialised(arguments, [&](ftdi_context* context) -> Status {
    const int result = mode == kFlowXonXoff ? ftdi_setflowctrl_xonxoff(context, xon, xoff)
                                            : ftdi_setflowctrl(context, mode);
    return result < 0 ? Failed(kIoError) : kOk;
  });
}

Status FtdiPort::SetBitMode(std::uint8_t pinMask, std::uint8_t mode) {
  return Serialised(kOk, [&](ftdi_context* context) -> Status {
    return ftdi_set_bitmode(context, pinMask, mode) < 0 ? Failed(kIoError) : kOk;
  });
}

Status FtdiPort::SetBaudRate(std::uint32_t baudRate) {
  const Status arguments = ArgumentCheck(baudRate != 0 && baudRate <= INT_MAX, kInvalidBaudRate);
  return Serialised(arguments, [&](ftdi_context* context) -> Status {
    const std::uint32_t libftdiRate =
        context->bitbang_enabled ? baudRate / kLibftdiBitBangRateFactor : baudRate;
    const int result = ftdi_set_baudrate(context, static_cast<int>(libftdiRate));
    if (result == kBaudRateUnsupported) {
      return kInvalidBaudRate;
    }
    return result < 0 ? Failed(kIoError) : kOk;
  });
}

Status FtdiPort::Write(const std::uint8_t* data, std::uint32_t size, std::uint32_t& written) {
  written = 0;
  const Status arguments = ArgumentCheck(data != nullptr || size == 0);
  return Serialised(arguments, [&](ftdi_context* context) -> Status {
    if (context->usb_dev == nullptr) {
      return Failed(kIoError);
    }
    while (written < size) {
      const int chunk = ClampToInt(std::min<std::uint32_t>(size - written, context->writebuffer_chunksize));
      int sent = 0;
      // libusb takes 0 as "no time limit", as the vendor driver does.
      const int result = libusb_bulk_transfer(context->usb_dev, static_cast<unsigned char>(context->in_ep),
                                              const_cast<std::uint8_t*>(data + written), chunk, &sent,
                                              writeTimeoutMs_);
      written += static_cast<std::uint32_t>(sent);
      // A write that times out is a short write, not an error.
      if (result == LIBUSB_ERROR_TIMEOUT) {
        break;
      }
      if (result != LIBUSB_SUCCESS) {
        return Failed(kIoError);
      }
    }
    return kOk;
  });
}

Status FtdiPort::Read(std::uint8_t* data, std::uint32_t size, std::uint32_t& bytesRead) {
  bytesRead = 0;
  const Status arguments = ArgumentCheck(data != nullptr || size == 0);
  return Serialised(arguments, [&](ftdi_context* context) -> Status {
    bytesRead = TakeReceived(data, size);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(readTimeoutMs_);
    // Each fetch returns within the latency timer, with whatever the chip had by then.
    while (bytesRead < size) {
      if (const Status status = FetchArrived(context); status != kOk) {
        return status;
      }
      bytesRead += TakeReceived(data + bytesRead, size - bytesRead);
      if (readTimeoutMs_ != 0 && std::chrono::steady_clock::now() >= deadline) {
        break;
      }
    }
    return kOk;
  });
}

Status FtdiPort::GetQueueStatus(std::uint32_t& rxBytes) {
  rxBytes = 0;
  return Serialised(kOk, [&](ftdi_context* context) -> Status {
    // libusb cannot ask the chip how much it holds: fetch what has arrived, which Read hands out
    // first. One transfer only: in bit-bang mode the chip never runs out of samples to send.
    if (const Status status = FetchArrived(context); status != kOk) {
      return status;
    }
    rxBytes = static_cast<std::uint32_t>(std::min<std::size_t>(received_.size(), UINT32_MAX));
    return kOk;
  });
}

Status OpenFtdiChannel(const ChannelLocation& location, AccessProblemLog& accessProblems,
                       const std::shared_ptr<OpenChannels>& openChannels, std::unique_ptr<Port>& port) {
  FtdiContextPtr context(ftdi_new());
  if (!context) {
    return kOtherError;  // libusb could not start
  }
  // libftdi claims the interface while opening, so the channel is chosen first; one context each.
  const auto interface = static_cast<ftdi_interface>(INTERFACE_A + location.channel);
  if (ftdi_set_interface(context.get(), interface) < 0) {
    return kDeviceNotFound;
  }
  context->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
  // Found here rather than by libftdi, whose "not found" shares its code with a failed
  // configuration.
  const UsbDeviceList devices(context->usb_ctx);
  libusb_device* device = devices.Find(location.bus, location.address);
  if (device == nullptr) {
    return kDeviceNotFound;
  }
  if (const int result = ftdi_usb_open_dev(context.get(), device); result < 0) {
    return OpenFailureStatus(result, device, location, accessProblems);
  }
  port = std::make_unique<FtdiPort>(std::move(context),
                                    std::make_unique<OpenChannels::Hold>(openChannels, location));
  return kOk;
}

}  // namespace d2xx::ftdi

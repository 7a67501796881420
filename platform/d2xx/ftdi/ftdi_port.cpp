#include "platform/d2xx/ftdi/ftdi_port.h"

#include <libusb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>

namespace d2xx::ftdi {
namespace {

// The vendor driver's numbering of bit modes and flow control is the chip's, as is libftdi's.
static_assert(int{kBitModeReset} == BITMODE_RESET && int{kBitModeAsyncBitBang} == BITMODE_BITBANG &&
              int{kBitModeMpsse} == BITMODE_MPSSE);
static_assert(kFlowNone == SIO_DISABLE_FLOW_CTRL && kFlowRtsCts == SIO_RTS_CTS_HS &&
              kFlowDtrDsr == SIO_DTR_DSR_HS && kFlowXonXoff == SIO_XON_XOFF_HS);

// The chip answers every bulk read within its latency timer, at most this long, even when it has
// nothing to send; a transfer still open after the read time-out plus this means it stopped
// answering.
constexpr std::uint32_t kMaxLatencyTimerMs = 255;
// Bytes GetQueueStatus fetches ahead at most per call.
constexpr std::size_t kQueueFetchSize = 4096;

// Results of ftdi_usb_open_bus_addr that say something about the device.
constexpr int kOpenDeviceNotFound = -3;
constexpr int kOpenNotPermitted = -4;  // libusb_open refused, almost always for lack of permission
constexpr int kOpenClaimFailed = -5;   // another program holds the interface
constexpr int kOpenResetFailed = -6;
constexpr int kOpenBaudRateFailed = -7;
// ftdi_set_baudrate's result for a rate the chip cannot produce.
constexpr int kBaudRateUnsupported = -1;

int ClampToInt(std::uint32_t value) {
  return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
}

Status OpenFailureStatus(int result) {
  switch (result) {
    case kOpenDeviceNotFound: return kDeviceNotFound;
    case kOpenNotPermitted:
    case kOpenClaimFailed: return kDeviceNotOpened;
    case kOpenResetFailed:
    case kOpenBaudRateFailed: return kIoError;
    default: return kOtherError;  // libusb could not list the devices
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

FtdiPort::FtdiPort(FtdiContextPtr context) : context_(std::move(context)) { ApplyTimeouts(0, 0); }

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

void FtdiPort::ApplyTimeouts(std::uint32_t readMilliseconds, std::uint32_t writeMilliseconds) {
  readTimeoutMs_ = readMilliseconds;
  // libusb takes 0 as "no time limit", as the vendor driver does.
  context_->usb_read_timeout =
      readMilliseconds == 0 ? 0 : ClampToInt(readMilliseconds + kMaxLatencyTimerMs);
  context_->usb_write_timeout = ClampToInt(writeMilliseconds);
}

std::uint32_t FtdiPort::TakeReceived(std::uint8_t* data, std::uint32_t size) {
  const std::size_t count = std::min<std::size_t>(size, received_.size());
  std::copy_n(received_.begin(), count, data);
  received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(count));
  return static_cast<std::uint32_t>(count);
}

Status FtdiPort::ReleaseChannel() {
  // Releasing the interface also hands the channel back to the kernel serial driver.
  Status status = kOk;
  if (!deviceGone_ && ftdi_usb_close(context_.get()) < 0 && !DeviceGone()) {
    status = kIoError;
  }
  context_.reset();
  received_.clear();
  return status;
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
    ApplyTimeouts(readMilliseconds, writeMilliseconds);
    return kOk;
  });
}

Status FtdiPort::SetUsbParameters(std::uint32_t inTransferSize, std::uint32_t /*outTransferSize*/) {
  // The out size is ignored, as by the vendor driver; writes go out in libftdi's chunks.
  const Status arguments = ArgumentCheck(IsValidTransferSize(inTransferSize));
  return Serialised(arguments, [&](ftdi_context* context) -> Status {
    return ftdi_read_data_set_chunksize(context, inTransferSize) < 0 ? Failed(kIoError) : kOk;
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
    const int sent = ftdi_write_data(context, data, ClampToInt(size));
    if (sent < 0) {
      return Failed(kIoError);
    }
    written = static_cast<std::uint32_t>(sent);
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
    // Each libftdi read returns within the latency timer, with whatever the chip had by then.
    while (bytesRead < size) {
      const int got = ftdi_read_data(context, data + bytesRead, ClampToInt(size - bytesRead));
      if (got < 0) {
        return Failed(kIoError);
      }
      bytesRead += static_cast<std::uint32_t>(got);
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
    // libusb cannot ask the chip how much it holds: fetch what has arrived (a short read that ends
    // with the latency timer) into our own buffer, which Read empties first.
    std::array<std::uint8_t, kQueueFetchSize> fetched;
    const int got = ftdi_read_data(context, fetched.data(), static_cast<int>(fetched.size()));
    if (got < 0) {
      return Failed(kIoError);
    }
    received_.insert(received_.end(), fetched.begin(), fetched.begin() + got);
    rxBytes = static_cast<std::uint32_t>(std::min<std::size_t>(received_.size(), UINT32_MAX));
    return kOk;
  });
}

Status OpenFtdiChannel(const ChannelLocation& location, AccessProblemLog& accessProblems,
                       std::unique_ptr<Port>& port) {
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
  const int result = ftdi_usb_open_bus_addr(context.get(), location.bus, location.address);
  if (result < 0) {
    if (result == kOpenNotPermitted) {
      accessProblems.NoteNoAccess(location.bus, location.address);
    }
    return OpenFailureStatus(result);
  }
  port = std::make_unique<FtdiPort>(std::move(context));
  return kOk;
}

}  // namespace d2xx::ftdi

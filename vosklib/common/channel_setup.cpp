/*
 * Driver call sequences for a channel: ConfigureChannel brings a freshly opened handle to a known
 * state, and ShutDownChannel releases it.
 */
#include "vosklib/common/channel_setup.h"

namespace bridge {
namespace {
constexpr std::uint8_t kAllPins = 0xFF;
constexpr std::uint32_t kTimeoutMs = 500;
}  // namespace

// Each step runs only while every step before it returned 0, so the status returned is that of the
// first failing call.
d2xx::Status ConfigureChannel(d2xx::Handle handle, std::uint32_t usbTransferSize) {
  d2xx::Status status = d2xx::ResetDevice(handle);
  if (status == d2xx::kOk) status = d2xx::Purge(handle, d2xx::kPurgeRx | d2xx::kPurgeTx);
  if (status == d2xx::kOk) status = d2xx::SetLatencyTimer(handle, 1);
  if (status == d2xx::kOk) status = d2xx::SetTimeouts(handle, kTimeoutMs, kTimeoutMs);
  if (status == d2xx::kOk)
    status = d2xx::SetUsbParameters(handle, usbTransferSize, usbTransferSize);
  if (status == d2xx::kOk) status = d2xx::SetFlowControl(handle, d2xx::kFlowRtsCts, 0, 0);
  if (status == d2xx::kOk) status = d2xx::SetBitMode(handle, kAllPins, d2xx::kBitModeReset);
  return status;
}

d2xx::Status ShutDownChannel(d2xx::Handle handle) {
  // The statuses of these two calls are dropped, so Close runs even when they fail.
  d2xx::SetBitMode(handle, kAllPins, d2xx::kBitModeReset);
  d2xx::ResetDevice(handle);
  return d2xx::Close(handle);
}

}  // namespace bridge

// One open channel of a real bridge, driven through a libftdi context of its own.
#pragma once

#include <ftdi.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/d2xx/backend.h"
#include "platform/d2xx/ftdi/access_problem_log.h"
#include "platform/d2xx/ftdi/channel_records.h"
#include "platform/d2xx/ftdi/open_channels.h"

namespace d2xx::ftdi {

struct FtdiContextDeleter {
  void operator()(ftdi_context* context) const { ftdi_free(context); }
};
using FtdiContextPtr = std::unique_ptr<ftdi_context, FtdiContextDeleter>;

// While a bit-bang mode is on, libftdi multiplies the rate given to ftdi_set_baudrate by this
// factor before it computes the chip's divisor. The bridges mean by a rate the divisor that the
// rate programs while the bit mode is reset (the software SPI sets its 9600 there, before each
// transfer switches bit-bang on), so a rate set while bit-bang is on is divided by the factor first
// and programs that same divisor.
inline constexpr std::uint32_t kLibftdiBitBangRateFactor = 4;

// Appends what one bulk IN transfer carried: packets of `packetSize` bytes (the last one may be
// shorter), each opened by the chip's two modem-status bytes.
void AppendPacketPayloads(std::span<const std::uint8_t> transfer, std::size_t packetSize,
                          std::vector<std::uint8_t>& received);

// libftdi serves the control requests (with a time limit of their own); the bulk pipes are driven
// here, so that a read takes what has arrived instead of waiting for a buffer's worth.
class FtdiPort final : public Port {
 public:
  // Takes over a context whose channel libftdi has opened; `hold` marks it open while it is.
  explicit FtdiPort(FtdiContextPtr context, std::unique_ptr<OpenChannels::Hold> hold = nullptr);
  ~FtdiPort() override;

  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;

  Status Close() override;
  Status ResetDevice() override;
  Status Purge(std::uint32_t mask) override;
  Status SetLatencyTimer(std::uint8_t milliseconds) override;
  Status SetTimeouts(std::uint32_t readMilliseconds, std::uint32_t writeMilliseconds) override;
  Status SetUsbParameters(std::uint32_t inTransferSize, std::uint32_t outTransferSize) override;
  Status SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) override;
  Status SetBitMode(std::uint8_t pinMask, std::uint8_t mode) override;
  Status SetBaudRate(std::uint32_t baudRate) override;
  Status Write(const std::uint8_t* data, std::uint32_t size, std::uint32_t& written) override;
  Status Read(std::uint8_t* data, std::uint32_t size, std::uint32_t& bytesRead) override;
  Status GetQueueStatus(std::uint32_t& rxBytes) override;

 private:
  // Runs `call` under the port's lock once the port is open, `argumentCheck` is kOk and the device
  // has not been found gone.
  template <typename Call>
  Status Serialised(Status argumentCheck, Call call);
  // The status of a failed libftdi call: a device found unplugged gives kIoError for this and
  // every later call, without further USB traffic.
  Status Failed(Status whilePresent);
  bool DeviceGone() const;
  // One bulk IN transfer: what the chip has sent by the end of its latency timer.
  Status FetchArrived(ftdi_context* context);
  std::uint32_t TakeReceived(std::uint8_t* data, std::uint32_t size);
  Status ReleaseChannel();

  std::mutex mutex_;
  FtdiContextPtr context_;  // null once closed
  std::unique_ptr<OpenChannels::Hold> hold_;
  bool deviceGone_ = false;
  std::uint32_t readTimeoutMs_ = 0;   // 0: a read waits for all its bytes, as on the vendor driver
  std::uint32_t writeTimeoutMs_ = 0;  // 0: a write waits until the chip took every byte
  std::vector<std::uint8_t> transfer_;  // one bulk IN transfer, as large as the in transfer size
  std::vector<std::uint8_t> received_;  // fetched, not yet handed out by Read
};

// Opens the channel at `location` and notes it in `openChannels`; a permission failure is also
// told to `accessProblems`.
Status OpenFtdiChannel(const ChannelLocation& location, AccessProblemLog& accessProblems,
                       const std::shared_ptr<OpenChannels>& openChannels, std::unique_ptr<Port>& port);

}  // namespace d2xx::ftdi

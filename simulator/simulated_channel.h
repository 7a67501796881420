// One channel of the emulated bridge chip: its driver-visible settings, the receive queue, the
// MPSSE engine and the asynchronous bit-bang engine, and the chip on its SPI bus.
// The queue and the pins run on wall-clock time (reads really wait); the chip and the scenario's
// fault times run on the given clock. The chip sees the bus time: when the pins run ahead of the
// wall clock, so does the chip's time, by as much.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/d2xx/backend.h"
#include "simulator/bitbang_engine.h"
#include "simulator/bus_trace.h"
#include "simulator/chip_model.h"
#include "simulator/mpsse_engine.h"
#include "simulator/scenario.h"
#include "simulator/sim_clock.h"
#include "simulator/spi_slave.h"
#include "simulator/usb_in_pipe.h"

namespace sim {

class SimulatedChannel {
 public:
  SimulatedChannel(char letter, std::uint32_t deviceType, const ChannelSetup& setup, BusTap& tap,
                   Clock clock);
  ~SimulatedChannel();

  char Letter() const { return letter_; }
  const ChannelSetup& Setup() const { return setup_; }

  // Opening hands out a port; the port stays bound to this opening (see Unplug).
  d2xx::Status Open(std::shared_ptr<SimulatedChannel> self, std::unique_ptr<d2xx::Port>& port);
  bool IsOpen() const;

  // Fault injection at run time, on top of the scenario's faults. After `after` more calls
  // succeed, `count` calls fail with `status`; a count of -1 means until cleared; status 0 clears.
  void FailWrites(d2xx::Status status, int count = -1, int after = 0);
  void FailReads(d2xx::Status status, int count = -1, int after = 0);
  void DropAnswers(int count = -1);
  void SetSyncAnswer(bool answers);
  void SetChipSilent(bool silent);

  // The chip on this channel's bus, or null.
  ChipModel* Chip() { return chip_.get(); }

  // Settings as the driver last set them (for tests).
  std::uint8_t BitMode() const;
  std::uint32_t BaudRate() const;
  std::uint8_t LatencyTimer() const;
  // Seconds of bus time the channel's pins have carried work: the sum of every command's time at
  // the clock it ran with (for tests and benchmarks).
  double BusBusySeconds() const;

  // Adapter plug state: unplugging ends the current opening, plugging powers the chip up.
  void Unplug();
  void PowerOn();

 private:
  friend class SimulatedPort;

  // A planned run of failing calls.
  struct Fault {
    d2xx::Status status = d2xx::kOk;
    int count = 0;  // -1: until cleared
    int after = 0;  // calls that still succeed first
    // The status this call fails with, or kOk when it goes through.
    d2xx::Status Take();
  };

  // Calls of an open port; `opening` identifies the opening the port belongs to.
  d2xx::Status Close(std::uint64_t opening);
  d2xx::Status ResetDevice(std::uint64_t opening);
  d2xx::Status Purge(std::uint64_t opening, std::uint32_t mask);
  d2xx::Status SetLatencyTimer(std::uint64_t opening, std::uint8_t milliseconds);
  d2xx::Status SetTimeouts(std::uint64_t opening, std::uint32_t readMs, std::uint32_t writeMs);
  d2xx::Status SetUsbParameters(std::uint64_t opening, std::uint32_t in, std::uint32_t out);
  d2xx::Status SetFlowControl(std::uint64_t opening, std::uint16_t mode);
  d2xx::Status SetBitMode(std::uint64_t opening, std::uint8_t pinMask, std::uint8_t mode);
  d2xx::Status SetBaudRate(std::uint64_t opening, std::uint32_t baudRate);
  d2xx::Status Write(std::uint64_t opening, const std::uint8_t* data, std::uint32_t size,
                     std::uint32_t& written);
  d2xx::Status Read(std::uint64_t opening, std::uint8_t* data, std::uint32_t size,
                    std::uint32_t& bytesRead);
  d2xx::Status GetQueueStatus(std::uint64_t opening, std::uint32_t& rxBytes);
  d2xx::Status WaitForQueue(std::uint64_t opening, std::uint32_t minBytes, std::chrono::microseconds timeout,
                            std::uint32_t& rxBytes);

  // Caller holds mutex_.
  void AnchorChipTime(double now) {
    chipAnchor_ = clock_();
    wallAnchor_ = now;
  }
  bool IsCurrent(std::uint64_t opening) const { return open_ && opening == opening_; }
  void ResetEngines();
  // Brings the engines up to wall time `now`: a stalled MPSSE engine resumes if the host made room,
  // bit-bang samples whose time has come join the receive queue.
  void Advance(double now);
  // Runs the MPSSE commands the engine holds. `takeAnswerLoss` (may be empty) decides whether this
  // run's answers are lost.
  void RunMpsse(double now, const std::function<bool()>& takeAnswerLoss);
  // When the engine's receive buffer had room for all but `buffer` bytes of what was fed, if yet.
  std::optional<double> WriteAccepted(std::size_t buffer) const;
  // The receive queue as the host sees it at `now` (after Advance).
  std::size_t Available(double now) const;
  void TakeReceived(std::uint8_t* data, std::size_t count);
  // When `wanted` bytes are due in the receive queue, or the deadline.
  double DueAt(std::size_t wanted, double deadline) const;
  // Sleeps until the receive queue holds `wanted` bytes, the deadline passes or the opening ends;
  // false when it ended.
  bool WaitForReceived(std::unique_lock<std::mutex>& lock, std::uint64_t opening, std::size_t wanted,
                       double deadline);
  // Sleeps until wall time `until` or the opening ends; false when it ended.
  bool SleepUntil(std::unique_lock<std::mutex>& lock, std::uint64_t opening, double until);
  // Whether the answer to this write is lost; counts down a run of lost answers.
  bool TakeAnswerLoss();
  // Seconds on the given clock since the channel came into being.
  double Elapsed() const { return clock_() - startedAt_; }
  // The status a call fails with now: the run-time fault first, then the scenario's.
  d2xx::Status Failure(Fault& runtime, const FaultTime& scheduled, d2xx::Status scheduledStatus);
  void ApplyChipSilence();
  double SecondsPerPinSample() const;
  // The bridge's buffer in each direction, in bytes.
  std::size_t ReceiveFifoSize() const;
  void ReleasePins();

  const char letter_;
  const std::uint32_t deviceType_;
  const ChannelSetup setup_;
  BusTap& tap_;
  Clock clock_;
  const double startedAt_;
  // The chip's time is its clock at the anchor plus the bus time since the wall time of the anchor:
  // taken when the engines start on new work, so a block's bus time is the chip's time too.
  double chipAnchor_;
  double wallAnchor_;
  std::unique_ptr<ChipModel> chip_;
  BusClock bus_;
  SpiSlave slave_;
  MpsseEngine mpsse_;
  BitBangEngine bitbang_;

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  bool open_ = false;
  std::uint64_t opening_ = 0;

  std::uint8_t bitMode_ = d2xx::kBitModeReset;
  std::uint32_t baudRate_ = 9600;
  std::uint8_t latencyMs_ = 16;
  std::uint32_t readTimeoutMs_ = 0;  // 0: wait without limit, as the driver's default
  std::uint32_t writeTimeoutMs_ = 0;

  struct PendingByte {
    std::uint8_t value;
    double readyAt;
  };
  // Bit-bang pin samples: taken, not yet arrived at the host; arrived.
  std::deque<PendingByte> pending_;
  std::deque<std::uint8_t> received_;
  UsbInPipe answers_;  // the MPSSE engine's answers

  Fault writeFault_;
  Fault readFault_;
  int dropAnswerCount_ = 0;
  bool chipSilent_ = false;
};

}  // namespace sim

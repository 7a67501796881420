#include "simulator/simulated_channel.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>

#include "simulator/morva_module.h"
#include "simulator/mpsse_commands.h"
#include "simulator/taliq_chip.h"

namespace sim {
namespace {

// In asynchronous bit-bang mode the bridge updates and samples its pins at 16 times the rate set
// with the baud-rate call.
constexpr double kPinSamplesPerBaud = 16.0;

constexpr std::uint32_t kDriverDefaultBaud = 9600;
constexpr std::uint8_t kDriverDefaultLatencyMs = 16;
constexpr std::uint32_t kDriverDefaultTransferSize = 4096;

// Data bytes per bulk IN packet: 512-byte packets on high-speed chips, 64 on full-speed ones, each
// opening with two status bytes.
std::size_t PacketData(std::uint32_t deviceType) { return (IsHighSpeedChip(deviceType) ? 512 : 64) - 2; }

// The MPSSE engine's answers on their way into the pipe, at the bus time they are clocked in.
// `takeLoss` decides at the first answer whether all of them are lost.
class PipeSink : public MpsseEngine::AnswerSink {
 public:
  PipeSink(UsbInPipe& pipe, const BusClock& bus, std::function<bool()> takeLoss)
      : pipe_(pipe), bus_(bus), takeLoss_(std::move(takeLoss)) {}
  bool Full() const override {
    // Packets come out the same whenever they are packed; only a full bridge needs them now.
    if (!pipe_.BridgeFull()) return false;
    pipe_.Pack(bus_.Now());
    return pipe_.BridgeFull();
  }
  void Answer(std::uint8_t byte) override {
    if (!lost_) lost_ = takeLoss_ && takeLoss_();
    if (!*lost_) pipe_.Produce(byte, bus_.Now());
  }
  void SendImmediate() override { pipe_.Flush(bus_.Now()); }

 private:
  UsbInPipe& pipe_;
  const BusClock& bus_;
  const std::function<bool()> takeLoss_;
  std::optional<bool> lost_;
};

std::unique_ptr<ChipModel> MakeChip(const ChannelSetup& setup, Clock clock) {
  switch (setup.chip) {
    case ChipKind::Taliq:
      return std::make_unique<TaliqChip>(TaliqChip::Variant::Taliq, setup, clock);
    case ChipKind::TalqM:
      return std::make_unique<TaliqChip>(TaliqChip::Variant::TalqM, setup, clock);
    case ChipKind::Morva:
      return std::make_unique<MorvaModule>(setup, clock);
    case ChipKind::None:
      break;
  }
  return nullptr;
}

double Now() { return SteadySeconds(); }

// Keeps the calling thread's timer slack at its least while it lives: a bridge chip hands over what
// it received as soon as it is there, so the emulated one must not wake its reader the tens of
// microseconds late that the default slack allows.
class PreciseWakeUps {
 public:
  PreciseWakeUps() : slack_(prctl(PR_GET_TIMERSLACK)) { prctl(PR_SET_TIMERSLACK, 1UL); }
  ~PreciseWakeUps() {
    if (slack_ > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack_));
  }
  PreciseWakeUps(const PreciseWakeUps&) = delete;
  PreciseWakeUps& operator=(const PreciseWakeUps&) = delete;

 private:
  const int slack_;
};

}  // namespace

// A handle's view of one opening of the channel; after a close or an unplug it only fails.
class SimulatedPort : public d2xx::Port {
 public:
  SimulatedPort(std::shared_ptr<SimulatedChannel> channel, std::uint64_t opening)
      : channel_(std::move(channel)), opening_(opening) {}

  d2xx::Status Close() override { return channel_->Close(opening_); }
  d2xx::Status ResetDevice() override { return channel_->ResetDevice(opening_); }
  d2xx::Status Purge(std::uint32_t mask) override { return channel_->Purge(opening_, mask); }
  d2xx::Status SetLatencyTimer(std::uint8_t ms) override { return channel_->SetLatencyTimer(opening_, ms); }
  d2xx::Status SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
    return channel_->SetTimeouts(opening_, readMs, writeMs);
  }
  d2xx::Status SetUsbParameters(std::uint32_t in, std::uint32_t out) override {
    return channel_->SetUsbParameters(opening_, in, out);
  }
  d2xx::Status SetFlowControl(std::uint16_t mode, std::uint8_t, std::uint8_t) override {
    return channel_->SetFlowControl(opening_, mode);
  }
  d2xx::Status SetBitMode(std::uint8_t mask, std::uint8_t mode) override {
    return channel_->SetBitMode(opening_, mask, mode);
  }
  d2xx::Status SetBaudRate(std::uint32_t baud) override { return channel_->SetBaudRate(opening_, baud); }
  d2xx::Status Write(const std::uint8_t* data, std::uint32_t size, std::uint32_t& written) override {
    return channel_->Write(opening_, data, size, written);
  }
  d2xx::Status Read(std::uint8_t* data, std::uint32_t size, std::uint32_t& bytesRead) override {
    return channel_->Read(opening_, data, size, bytesRead);
  }
  d2xx::Status GetQueueStatus(std::uint32_t& rxBytes) override {
    return channel_->GetQueueStatus(opening_, rxBytes);
  }
  d2xx::Status WaitForQueue(std::uint32_t minBytes, std::chrono::microseconds timeout,
                            std::uint32_t& rxBytes) override {
    return channel_->WaitForQueue(opening_, minBytes, timeout, rxBytes);
  }

 private:
  std::shared_ptr<SimulatedChannel> channel_;
  const std::uint64_t opening_;
};

SimulatedChannel::SimulatedChannel(char letter, std::uint32_t deviceType, const ChannelSetup& setup,
                                   BusTap& tap, Clock clock)
    : letter_(letter),
      deviceType_(deviceType),
      setup_(setup),
      tap_(tap),
      clock_(std::move(clock)),
      startedAt_(clock_()),
      chipAnchor_(startedAt_),
      wallAnchor_(Now()),
      // The chip lives on the bus time, which may run ahead of the wall clock.
      chip_(MakeChip(setup, [this] { return chipAnchor_ + std::max(0.0, bus_.Now() - wallAnchor_); })),
      slave_(chip_.get(), bus_, setup.rd0FetchSeconds),
      mpsse_(slave_, bus_, deviceType, setup.maxSpiClockHz),
      bitbang_(slave_),
      answers_(ReceiveFifoSize(), PacketData(deviceType)) {
  SetSyncAnswer(!setup.faults.noSyncAnswer);
  PowerOn();
}

SimulatedChannel::~SimulatedChannel() = default;

d2xx::Status SimulatedChannel::Open(std::shared_ptr<SimulatedChannel> self,
                                    std::unique_ptr<d2xx::Port>& port) {
  std::lock_guard lock(mutex_);
  if (open_ || setup_.inUse) return d2xx::kDeviceNotOpened;
  open_ = true;
  ++opening_;
  bitMode_ = d2xx::kBitModeReset;
  baudRate_ = kDriverDefaultBaud;
  latencyMs_ = kDriverDefaultLatencyMs;
  readTimeoutMs_ = 0;
  writeTimeoutMs_ = 0;
  pending_.clear();
  received_.clear();
  bus_.Restart(Now());
  answers_.Clear(Now());
  answers_.SetLatency(latencyMs_ / 1000.0);
  answers_.SetHostQueueLimit(kDriverDefaultTransferSize);
  port = std::make_unique<SimulatedPort>(std::move(self), opening_);
  return d2xx::kOk;
}

bool SimulatedChannel::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

d2xx::Status SimulatedChannel::Fault::Take() {
  if (status == d2xx::kOk || count == 0) return d2xx::kOk;
  if (after > 0) {
    --after;
    return d2xx::kOk;
  }
  if (count > 0) --count;
  return status;
}

void SimulatedChannel::FailWrites(d2xx::Status status, int count, int after) {
  std::lock_guard lock(mutex_);
  writeFault_ = {status, count, after};
}

void SimulatedChannel::FailReads(d2xx::Status status, int count, int after) {
  std::lock_guard lock(mutex_);
  readFault_ = {status, count, after};
}

void SimulatedChannel::DropAnswers(int count) {
  std::lock_guard lock(mutex_);
  dropAnswerCount_ = count;
}

void SimulatedChannel::SetSyncAnswer(bool answers) {
  std::lock_guard lock(mutex_);
  mpsse_.SetAnswerUnknownOpcodes(answers);
}

void SimulatedChannel::SetChipSilent(bool silent) {
  std::lock_guard lock(mutex_);
  chipSilent_ = silent;
  ApplyChipSilence();
}

void SimulatedChannel::ApplyChipSilence() {
  slave_.SetSilent(chipSilent_ || setup_.faults.silentChip.ActiveAt(Elapsed()));
}

d2xx::Status SimulatedChannel::Failure(Fault& runtime, const FaultTime& scheduled, d2xx::Status scheduledStatus) {
  if (const d2xx::Status status = runtime.Take(); status != d2xx::kOk) return status;
  return scheduled.ActiveAt(Elapsed()) ? scheduledStatus : d2xx::kOk;
}

bool SimulatedChannel::TakeAnswerLoss() {
  if (setup_.faults.dropAnswers.ActiveAt(Elapsed())) return true;
  if (dropAnswerCount_ == 0) return false;
  if (dropAnswerCount_ > 0) --dropAnswerCount_;
  return true;
}

std::uint8_t SimulatedChannel::BitMode() const {
  std::lock_guard lock(mutex_);
  return bitMode_;
}

std::uint32_t SimulatedChannel::BaudRate() const {
  std::lock_guard lock(mutex_);
  return baudRate_;
}

std::uint8_t SimulatedChannel::LatencyTimer() const {
  std::lock_guard lock(mutex_);
  return latencyMs_;
}

double SimulatedChannel::BusBusySeconds() const {
  std::lock_guard lock(mutex_);
  return bus_.Busy();
}

void SimulatedChannel::Unplug() {
  std::lock_guard lock(mutex_);
  open_ = false;
  pending_.clear();
  received_.clear();
  answers_.Clear(Now());
  mpsse_.DropPartialCommand();
  arrived_.notify_all();
}

void SimulatedChannel::PowerOn() {
  std::lock_guard lock(mutex_);
  AnchorChipTime(std::max(bus_.Now(), Now()));
  if (chip_) chip_->PowerOn();
  slave_.Reset();
  bitMode_ = d2xx::kBitModeReset;
  ReleasePins();
}

void SimulatedChannel::ReleasePins() {
  // Serial mode: the transmit line on the clock pin idles high, chip select is an input (pulled up).
  slave_.Drive(true, true, true);
}

void SimulatedChannel::ResetEngines() {
  pending_.clear();
  received_.clear();
  bus_.Restart(Now());
  answers_.Clear(Now());
  mpsse_.DropPartialCommand();
  bitMode_ = d2xx::kBitModeReset;
  ReleasePins();
}

double SimulatedChannel::SecondsPerPinSample() const {
  return 1.0 / (static_cast<double>(baudRate_) * kPinSamplesPerBaud);
}

std::size_t SimulatedChannel::ReceiveFifoSize() const {
  switch (deviceType_) {
    case d2xx::kType2232C: return 384;
    case d2xx::kType232R: return 256;
    case d2xx::kType2232H: return 4096;
    case d2xx::kType4232H: return 2048;
    case d2xx::kType232H: return 1024;
    default: return 384;
  }
}

void SimulatedChannel::Advance(double now) {
  if (bitMode_ == d2xx::kBitModeMpsse) {
    RunMpsse(now, {});
    return;
  }
  if (bitMode_ != d2xx::kBitModeAsyncBitBang) return;
  auto room = [&] { return ReceiveFifoSize() > received_.size() ? ReceiveFifoSize() - received_.size() : 0; };
  while (!pending_.empty() && pending_.front().readyAt <= now) {
    // A pin sample taken while the receive FIFO is full is not taken at all.
    if (room() > 0) received_.push_back(pending_.front().value);
    pending_.pop_front();
  }
  if (!pending_.empty() || bus_.Now() >= now) return;
  // While nothing is written the bridge keeps sampling the held pins, pausing while its FIFO is full.
  const double step = SecondsPerPinSample();
  const auto due = static_cast<std::size_t>((now - bus_.Now()) / step);
  const std::size_t count = std::min(due, room());
  received_.insert(received_.end(), count, bitbang_.Sample());
  if (count == due) {
    bus_.Advance(static_cast<double>(count) * step);
  } else {
    bus_.StartAt(now);
  }
}

void SimulatedChannel::RunMpsse(double now, const std::function<bool()>& takeAnswerLoss) {
  // Held-up commands go on once the host has made room, not before.
  if (mpsse_.Backlog() > 0) bus_.StartAt(now);
  AnchorChipTime(now);
  PipeSink sink(answers_, bus_, takeAnswerLoss);
  mpsse_.Run(sink);
  mpsse_.ForgetBefore(now);
  // Nothing new can be clocked in before the pins are free and the wall clock has come.
  answers_.Pack(std::max(bus_.Now(), now));
}

std::optional<double> SimulatedChannel::WriteAccepted(std::size_t buffer) const {
  const std::uint64_t fed = mpsse_.Fed();
  return fed <= buffer ? -std::numeric_limits<double>::infinity() : mpsse_.TakenAt(fed - buffer);
}

std::size_t SimulatedChannel::Available(double now) const {
  return bitMode_ == d2xx::kBitModeMpsse ? answers_.Available(now) : received_.size();
}

void SimulatedChannel::TakeReceived(std::uint8_t* data, std::size_t count) {
  if (bitMode_ == d2xx::kBitModeMpsse) {
    answers_.Take(data, count);
    return;
  }
  std::copy_n(received_.begin(), count, data);
  received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(count));
}

double SimulatedChannel::DueAt(std::size_t wanted, double deadline) const {
  if (bitMode_ == d2xx::kBitModeMpsse) return std::min(answers_.ArrivalOf(wanted), deadline);
  if (bitMode_ != d2xx::kBitModeAsyncBitBang) return deadline;
  // A pending sample, or one of the samples the bit-bang engine takes of the held pins once
  // nothing is pending.
  const std::size_t missing = wanted - received_.size();
  if (missing <= pending_.size()) return pending_[missing - 1].readyAt;
  const double lastPending = pending_.empty() ? bus_.Now() : pending_.back().readyAt;
  return lastPending + static_cast<double>(missing - pending_.size()) * SecondsPerPinSample();
}

d2xx::Status SimulatedChannel::Close(std::uint64_t opening) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kOk;  // already ended by an unplug
  open_ = false;
  ResetEngines();
  arrived_.notify_all();
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::ResetDevice(std::uint64_t opening) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  ResetEngines();
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::Purge(std::uint64_t opening, std::uint32_t mask) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  if (mask & d2xx::kPurgeRx) {
    pending_.clear();
    received_.clear();
    answers_.Clear(Now());
    bus_.StartAt(Now());
  }
  if (mask & d2xx::kPurgeTx) mpsse_.DropPartialCommand();
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::SetLatencyTimer(std::uint64_t opening, std::uint8_t milliseconds) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  latencyMs_ = milliseconds;
  answers_.SetLatency(milliseconds / 1000.0);
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::SetTimeouts(std::uint64_t opening, std::uint32_t readMs, std::uint32_t writeMs) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  readTimeoutMs_ = readMs;
  writeTimeoutMs_ = writeMs;
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::SetUsbParameters(std::uint64_t opening, std::uint32_t in, std::uint32_t) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  // The transfer size is a multiple of 64 bytes from 64 bytes to 64 KiB.
  if (in < 64 || in > 65536 || in % 64 != 0) return d2xx::kInvalidParameter;
  answers_.SetHostQueueLimit(in);
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::SetFlowControl(std::uint64_t opening, std::uint16_t mode) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  switch (mode) {
    case d2xx::kFlowNone:
    case d2xx::kFlowRtsCts:
    case d2xx::kFlowDtrDsr:
    case d2xx::kFlowXonXoff:
      return d2xx::kOk;
    default:
      return d2xx::kInvalidParameter;
  }
}

d2xx::Status SimulatedChannel::SetBitMode(std::uint64_t opening, std::uint8_t pinMask, std::uint8_t mode) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  switch (mode) {
    case d2xx::kBitModeReset:
      ReleasePins();
      break;
    case d2xx::kBitModeAsyncBitBang:
      Advance(Now());
      bus_.StartAt(Now());
      bitbang_.Enter(pinMask);
      break;
    case d2xx::kBitModeMpsse:
      if (deviceType_ == d2xx::kType232R) return d2xx::kInvalidParameter;  // no MPSSE on this chip
      bus_.Restart(Now());
      answers_.Clear(Now());
      mpsse_.Reset();
      break;
    default:
      return d2xx::kInvalidParameter;  // synchronous bit-bang, FIFO and CBUS modes are not emulated
  }
  bitMode_ = mode;
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::SetBaudRate(std::uint64_t opening, std::uint32_t baudRate) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  const std::uint32_t maximum = IsHighSpeedChip(deviceType_) ? 12'000'000 : 3'000'000;
  if (baudRate < 183 || baudRate > maximum) return d2xx::kInvalidBaudRate;
  Advance(Now());
  baudRate_ = baudRate;
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::Write(std::uint64_t opening, const std::uint8_t* data, std::uint32_t size,
                                     std::uint32_t& written) {
  std::unique_lock lock(mutex_);
  written = 0;
  if (!IsCurrent(opening)) return d2xx::kIoError;
  const FaultSetup& faults = setup_.faults;
  if (const d2xx::Status fault = Failure(writeFault_, faults.failWrite, faults.failWriteStatus); fault != d2xx::kOk) {
    return fault;
  }
  tap_.Record(letter_, 'W', data, size);
  const double now = Now();
  Advance(now);
  ApplyChipSilence();
  // The pins carry on from where the previous writes left them.
  bus_.StartAt(now);
  if (bitMode_ == d2xx::kBitModeMpsse) {
    mpsse_.Feed(data, size);
    // The write is done once all but a buffer's worth has gone into the engine: a longer write
    // streams in as the engine consumes it, and waits while the engine waits for the host.
    const std::size_t buffer = ReceiveFifoSize();
    RunMpsse(now, [this] { return TakeAnswerLoss(); });
    std::optional<double> accepted = WriteAccepted(buffer);
    const double deadline = now + (writeTimeoutMs_ == 0 ? 3600.0 : writeTimeoutMs_ / 1000.0);
    while (!accepted && Now() < deadline) {
      arrived_.wait_for(lock, std::chrono::duration<double>(std::min(deadline - Now(), 1e-3)));
      if (!IsCurrent(opening)) return d2xx::kIoError;
      RunMpsse(Now(), {});
      accepted = WriteAccepted(buffer);
    }
    const std::size_t refused = accepted ? 0 : mpsse_.Backlog() - buffer;
    mpsse_.DropNewest(refused);
    written = size - static_cast<std::uint32_t>(std::min<std::size_t>(refused, size));
    arrived_.notify_all();
    if (accepted && !SleepUntil(lock, opening, *accepted)) return d2xx::kIoError;
    return d2xx::kOk;
  }
  if (bitMode_ == d2xx::kBitModeAsyncBitBang) {
    AnchorChipTime(now);
    // The bytes leave one per pin-update period; each is sampled back once it is on the pins.
    const double step = SecondsPerPinSample();
    const bool lost = TakeAnswerLoss();
    for (std::uint32_t i = 0; i < size; ++i) {
      bus_.Advance(step);
      const std::uint8_t sample = bitbang_.Drive(data[i]);
      if (!lost) pending_.push_back({sample, bus_.Now()});
    }
  }
  // In serial mode the bytes leave on the transmit line; nothing comes back.
  written = size;
  arrived_.notify_all();
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::Read(std::uint64_t opening, std::uint8_t* data, std::uint32_t size,
                                    std::uint32_t& bytesRead) {
  std::unique_lock lock(mutex_);
  bytesRead = 0;
  if (!IsCurrent(opening)) return d2xx::kIoError;
  const FaultSetup& faults = setup_.faults;
  if (const d2xx::Status fault = Failure(readFault_, faults.failRead, faults.failReadStatus); fault != d2xx::kOk) {
    return fault;
  }
  const double deadline = Now() + (readTimeoutMs_ == 0 ? 3600.0 : readTimeoutMs_ / 1000.0);
  // The driver hands over each packet as it arrives while it waits for the rest, so a read longer
  // than its queue makes room for the answers still to come.
  const bool byPacket = bitMode_ == d2xx::kBitModeMpsse;
  for (;;) {
    const std::size_t wanted = byPacket ? 1 : size - bytesRead;
    if (!WaitForReceived(lock, opening, wanted, deadline)) return d2xx::kIoError;
    const std::size_t count = std::min<std::size_t>(size - bytesRead, Available(Now()));
    TakeReceived(data + bytesRead, count);
    bytesRead += static_cast<std::uint32_t>(count);
    if (bytesRead == size || Now() >= deadline) break;
  }
  tap_.Record(letter_, 'R', data, bytesRead);
  return d2xx::kOk;
}

bool SimulatedChannel::SleepUntil(std::unique_lock<std::mutex>& lock, std::uint64_t opening, double until) {
  std::optional<PreciseWakeUps> precise;
  for (double now = Now(); now < until; now = Now()) {
    if (!precise) precise.emplace();
    arrived_.wait_for(lock, std::chrono::duration<double>(until - now));
    if (!IsCurrent(opening)) return false;
  }
  return true;
}

bool SimulatedChannel::WaitForReceived(std::unique_lock<std::mutex>& lock, std::uint64_t opening,
                                       std::size_t wanted, double deadline) {
  std::optional<PreciseWakeUps> precise;  // only once it has to sleep
  for (;;) {
    const double now = Now();
    Advance(now);
    if (Available(now) >= wanted || now >= deadline) return true;
    // Asleep until the byte that completes the wanted count is due.
    const double dueAt = DueAt(wanted, deadline);
    if (!precise) precise.emplace();
    arrived_.wait_for(lock, std::chrono::duration<double>(std::max(std::min(dueAt, deadline) - now, 0.0)));
    if (!IsCurrent(opening)) return false;
  }
}

d2xx::Status SimulatedChannel::WaitForQueue(std::uint64_t opening, std::uint32_t minBytes,
                                            std::chrono::microseconds timeout, std::uint32_t& rxBytes) {
  std::unique_lock lock(mutex_);
  rxBytes = 0;
  if (!IsCurrent(opening)) return d2xx::kIoError;
  const double deadline = Now() + std::chrono::duration<double>(timeout).count();
  if (!WaitForReceived(lock, opening, minBytes, deadline)) return d2xx::kIoError;
  rxBytes = static_cast<std::uint32_t>(Available(Now()));
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::GetQueueStatus(std::uint64_t opening, std::uint32_t& rxBytes) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  const double now = Now();
  Advance(now);
  rxBytes = static_cast<std::uint32_t>(Available(now));
  return d2xx::kOk;
}

}  // namespace sim

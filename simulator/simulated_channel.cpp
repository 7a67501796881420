#include "simulator/simulated_channel.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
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

std::unique_ptr<ChipModel> MakeChip(const ChannelSetup& setup, const Clock& clock) {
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
      chip_(MakeChip(setup, clock_)),
      slave_(chip_.get(), bus_, setup.rd0FetchSeconds),
      mpsse_(slave_, bus_, deviceType, setup.maxSpiClockHz),
      bitbang_(slave_) {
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
  pending_.clear();
  received_.clear();
  bus_.Restart(Now());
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

void SimulatedChannel::Unplug() {
  std::lock_guard lock(mutex_);
  open_ = false;
  pending_.clear();
  received_.clear();
  arrived_.notify_all();
}

void SimulatedChannel::PowerOn() {
  std::lock_guard lock(mutex_);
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

void SimulatedChannel::QueueAnswer(const std::vector<std::uint8_t>& bytes, double readyAt) {
  if (bytes.empty() || TakeAnswerLoss()) return;
  // The USB pipe delivers in order: nothing overtakes what was produced before it.
  if (!pending_.empty()) readyAt = std::max(readyAt, pending_.back().readyAt);
  for (const std::uint8_t byte : bytes) pending_.push_back({byte, readyAt});
}

void SimulatedChannel::Advance(double now) {
  const bool bitBang = bitMode_ == d2xx::kBitModeAsyncBitBang;
  auto room = [&] { return ReceiveFifoSize() > received_.size() ? ReceiveFifoSize() - received_.size() : 0; };
  while (!pending_.empty() && pending_.front().readyAt <= now) {
    // A pin sample taken while the receive FIFO is full is not taken at all.
    if (!bitBang || room() > 0) received_.push_back(pending_.front().value);
    pending_.pop_front();
  }
  if (!bitBang || !pending_.empty() || bus_.Now() >= now) return;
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
    bus_.StartAt(Now());
  }
  if (mask & d2xx::kPurgeTx) mpsse_.DropPartialCommand();
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::SetLatencyTimer(std::uint64_t opening, std::uint8_t milliseconds) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  latencyMs_ = milliseconds;
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::SetTimeouts(std::uint64_t opening, std::uint32_t readMs, std::uint32_t writeMs) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  readTimeoutMs_ = readMs;
  (void)writeMs;  // writes never block: the emulated bridge always has room
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::SetUsbParameters(std::uint64_t opening, std::uint32_t in, std::uint32_t) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  // The transfer size is a multiple of 64 bytes from 64 bytes to 64 KiB.
  if (in < 64 || in > 65536 || in % 64 != 0) return d2xx::kInvalidParameter;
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
  std::lock_guard lock(mutex_);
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
    const MpsseEngine::Result result = mpsse_.Execute(data, size);
    const double latency = result.sendImmediate ? 0.0 : latencyMs_ / 1000.0;
    QueueAnswer(result.answer, bus_.Now() + latency);
  } else if (bitMode_ == d2xx::kBitModeAsyncBitBang) {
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
  if (!WaitForReceived(lock, opening, size, deadline)) return d2xx::kIoError;
  bytesRead = static_cast<std::uint32_t>(std::min<std::size_t>(size, received_.size()));
  std::copy_n(received_.begin(), bytesRead, data);
  received_.erase(received_.begin(), received_.begin() + bytesRead);
  tap_.Record(letter_, 'R', data, bytesRead);
  return d2xx::kOk;
}

bool SimulatedChannel::WaitForReceived(std::unique_lock<std::mutex>& lock, std::uint64_t opening,
                                       std::size_t wanted, double deadline) {
  std::optional<PreciseWakeUps> precise;  // only once it has to sleep
  for (;;) {
    const double now = Now();
    Advance(now);
    if (received_.size() >= wanted || now >= deadline) return true;
    // Asleep until the byte that completes the wanted count is due: a pending one, or one of the
    // samples the bit-bang engine takes of the held pins once nothing is pending.
    const std::size_t missing = wanted - received_.size();
    double dueAt = deadline;
    if (missing <= pending_.size()) {
      dueAt = pending_[missing - 1].readyAt;
    } else if (bitMode_ == d2xx::kBitModeAsyncBitBang) {
      const double lastPending = pending_.empty() ? bus_.Now() : pending_.back().readyAt;
      dueAt = lastPending + static_cast<double>(missing - pending_.size()) * SecondsPerPinSample();
    }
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
  rxBytes = static_cast<std::uint32_t>(received_.size());
  return d2xx::kOk;
}

d2xx::Status SimulatedChannel::GetQueueStatus(std::uint64_t opening, std::uint32_t& rxBytes) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(opening)) return d2xx::kIoError;
  Advance(Now());
  rxBytes = static_cast<std::uint32_t>(received_.size());
  return d2xx::kOk;
}

}  // namespace sim

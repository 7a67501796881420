#include "SarnixApp/capture/capture_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <vector>

#include "SarnixApp/device/chip_registers.h"

namespace capture {
namespace {

using Clock = std::chrono::steady_clock;

// Waits of the bus shorter than the time stamps' unit are no gap.
constexpr double kGapToleranceSeconds = 1e-6;
constexpr double kMicroseconds = 1e6;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }
Clock::duration Duration(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A block on its way: where it starts on the bus, and whether its status read went out after it.
struct QueuedBlock {
  double busStart;
  bool withStatus;
};

// The blocks queued and collected, the bus time they fill and what the PC's clock says about it.
class Pipeline {
 public:
  Pipeline(CTalqModell& model, const BurstPlan& plan, CaptureResult& result)
      : model_(model), plan_(plan), result_(result), registers_(plan.passesPerBlock), records_(plan.passesPerBlock) {}

  bool HasQueued() const { return !queued_.empty(); }
  std::size_t QueuedCount() const { return queued_.size(); }

  // Queues the next block and its status read; false when the block could not be queued.
  bool Queue() {
    const double idle = WaitedFor(Clock::now());
    if (const d2xx::Status status = model_.QueueSampleBlock(plan_.passesPerBlock); status != d2xx::kOk) {
      return Fail(status, "queueing a block");
    }
    const double blockStart = nextStart_;
    nextStart_ += plan_.blockSeconds;
    // The write returned once the adapter took all but its buffer's worth of the block: what is
    // left bounds the block's end from the other side and keeps the PC's clock from drifting away
    // from the bus.
    idleFrom_ = std::min(idleFrom_ + Duration(plan_.blockSeconds), Clock::now() + Duration(plan_.tailSeconds));

    const double statusIdle = WaitedFor(Clock::now());
    const bool withStatus = model_.QueueStatusRead() == d2xx::kOk;
    nextStart_ += plan_.statusSeconds;
    idleFrom_ += Duration(plan_.statusSeconds);
    queued_.push_back({blockStart, withStatus});
    if (idle + statusIdle > kGapToleranceSeconds) {
      ++result_.gaps;
      result_.gapSeconds += idle + statusIdle;
    }
    if (!withStatus) return Fail(d2xx::kIoError, "queueing the status read");
    return true;
  }

  // Collects the oldest block into `file`; false when the transfer or the file failed, or the chip
  // went silent. After a failed transfer nothing is queued any more.
  bool Collect(CaptureWriter& file) {
    const QueuedBlock block = queued_.front();
    queued_.pop_front();
    if (const d2xx::Status status = model_.CollectSampleBlock(registers_); status != d2xx::kOk) {
      queued_.clear();  // the bridge dropped them with the failed read
      return Fail(status, "reading a block");
    }
    std::uint32_t statusWord = 0;
    const d2xx::Status statusRead = block.withStatus ? model_.CollectStatusRead(statusWord) : d2xx::kOk;
    if (statusRead != d2xx::kOk) queued_.clear();
    if (statusRead == d2xx::kOk && chip::kChipIdBits.Get(statusWord) == chip::kChipIdBits.Get(0xFFFFFFFF)) {
      return Fail(CTalqModell::kChipSilent, "reading the status word");
    }
    for (unsigned pass = 0; pass < plan_.passesPerBlock; ++pass) {
      DecodeSample(0, registers_[pass], records_[pass]);
      const double time = block.busStart + plan_.PassOffset(pass);
      records_[pass].TimeStamp = static_cast<std::uint32_t>(std::llround(time * kMicroseconds));
    }
    if (!file.Append(records_.data(), records_.size())) return Fail(d2xx::kOk, file.ErrorText());
    ++result_.blocks;
    result_.busSeconds = block.busStart + plan_.blockSeconds;
    if (statusRead != d2xx::kOk) return Fail(statusRead, "reading the status word");
    if (const auto errors = static_cast<std::uint16_t>(statusWord & kStatusErrorMask); errors != 0) {
      ++result_.errorBlocks;
      result_.errorBits |= errors;
    }
    return true;
  }

  // Collects what is still queued without keeping it, so the channel is free again.
  void Drain() {
    std::vector<std::uint32_t> ignored(1);
    while (!queued_.empty()) {
      const QueuedBlock block = queued_.front();
      queued_.pop_front();
      if (model_.CollectSampleBlock(registers_) != d2xx::kOk ||
          (block.withStatus && model_.CollectStatusRead(ignored[0]) != d2xx::kOk)) {
        queued_.clear();
      }
    }
  }

 private:
  bool Fail(d2xx::Status status, const std::string& what) {
    if (result_.error.empty()) {
      result_.status = status;
      result_.error = status == d2xx::kOk ? what
                                          : what + " on channel A failed: " + model_.ErrorText(0, status) +
                                                " (status " + std::to_string(status) + ")";
    }
    return false;
  }

  CTalqModell& model_;
  const BurstPlan& plan_;
  CaptureResult& result_;
  std::vector<MeasurementRegisters> registers_;
  std::vector<_STRUCT_ROHWERTE> records_;
  // How long the bus had run out of work when a write began at `writeStart`; the bus time of what
  // comes next moves on by as much.
  double WaitedFor(Clock::time_point writeStart) {
    if (!busy_ || writeStart <= idleFrom_) {
      if (!busy_) idleFrom_ = writeStart;
      busy_ = true;
      return 0.0;
    }
    const double idle = Seconds(writeStart - idleFrom_);
    nextStart_ += idle;
    idleFrom_ = writeStart;
    return idle;
  }

  std::deque<QueuedBlock> queued_;
  double nextStart_ = 0.0;           // bus time of the next block, from the first block's start
  bool busy_ = false;
  Clock::time_point idleFrom_{};     // when the bus runs out of the work queued so far
};

}  // namespace

CaptureResult CaptureEngine::Run(double seconds, CaptureWriter& file, const std::atomic<bool>& cancel,
                                 const ProgressHandler& progress) {
  CaptureResult result;
  const auto blocks = static_cast<std::uint64_t>(std::max(1.0, std::ceil(seconds / plan_.CycleSeconds() - 1e-9)));
  const Clock::time_point begin = Clock::now();
  Pipeline pipeline(model_, plan_, result);
  // Two blocks ahead: a write returns only near the end of its own block, so the next one must
  // already be on its way when the answers of the last are read.
  constexpr std::size_t kAhead = 2;
  std::uint64_t queued = 0;
  bool healthy = true;
  while (healthy) {
    while (healthy && queued < blocks && pipeline.QueuedCount() < kAhead && !cancel) {
      healthy = pipeline.Queue();
      ++queued;
    }
    if (!pipeline.HasQueued()) break;
    healthy = pipeline.Collect(file) && healthy;
    if (progress) progress({file.RecordCount(), result.busSeconds, blocks * plan_.CycleSeconds()});
  }
  pipeline.Drain();
  file.Close();
  result.samples = file.RecordCount();
  result.cancelled = cancel && result.error.empty() && queued < blocks;
  result.wallSeconds = Seconds(Clock::now() - begin);
  if (result.error.empty() && !file.ErrorText().empty()) result.error = file.ErrorText();
  return result;
}

}  // namespace capture

/*
 * Runs a timed check on the live recording. Start arms a poll timer. Poll reports progress and,
 * once the duration has passed, calls Analyse. Analyse captures the ring's record count and write
 * position, then hands the reading, trimming and analysis to a worker thread. The worker posts its
 * outcome back as a queued call. A cancel flag, made fresh by each Start, can silence that call,
 * and the destructor cancels and then joins the worker.
 */
#include "SarnixApp/analysis/recording_check.h"

#include <algorithm>

#include "SarnixApp/analysis/recorded_signals.h"

namespace analysis {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);
// The recording takes at most a batch of 10 samples every 100 ms.
constexpr int kMostRecordsPerSecond = 100;

}  // namespace

// Walks back from the newest record for as long as the stamps do not decrease and stay within the
// span of the newest. Example with 1000 ms: stamps 5000, 100, 600 keep 100 and 600; the walk stops
// at 5000 because it is larger than 100, which marks a restart of the stamps. An empty input comes
// back empty.
std::vector<_STRUCT_ROHWERTE> LastRecordedSpan(std::vector<_STRUCT_ROHWERTE> newest, std::chrono::milliseconds duration) {
  if (newest.empty()) return newest;
  auto first = newest.end() - 1;
  const auto span = static_cast<std::uint32_t>(duration.count());
  while (first != newest.begin() && (first - 1)->TimeStamp <= first->TimeStamp &&
         newest.back().TimeStamp - (first - 1)->TimeStamp <= span) {
    --first;
  }
  // Everything older than the first kept record is dropped, leaving the kept ones oldest first.
  newest.erase(newest.begin(), first);
  return newest;
}

RecordingCheck::RecordingCheck(int channel, CStreamRingFile& stream, const AcquisitionState& state, QObject* parent)
    : QObject(parent), channel_(channel), stream_(stream), state_(state) {
  poll_.setInterval(kPollInterval);
  connect(&poll_, &QTimer::timeout, this, &RecordingCheck::Poll);
}

// Cancels first so the worker's posted result is ignored, then joins so the worker stops using
// this object's stream and channel before they go.
RecordingCheck::~RecordingCheck() {
  Cancel();
  if (worker_.joinable()) worker_.join();
}

bool RecordingCheck::Start(std::chrono::milliseconds duration, const CheckTolerances& tolerances, QString& why) {
  if (running_) {
    why = tr("A check is running already.");
    return false;
  }
  if (!state_.MeasurementActive || state_.ChipType[channel_] == 0) {
    why = tr("The check analyses the recording: start measuring first.");
    return false;
  }
  // A worker from an earlier, cancelled check may still be finishing. It must be joined before
  // worker_ is assigned again, since assigning to a joinable std::thread terminates the program.
  if (worker_.joinable()) worker_.join();
  duration_ = duration;
  tolerances_ = tolerances;
  running_ = true;
  // Each start gets its own flag, so cancelling an older worker cannot silence this check, and a
  // new start does not revive a cancelled one.
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
  elapsed_.start();
  poll_.start();
  emit Progress(0);
  return true;
}

void RecordingCheck::Cancel() {
  if (cancelled_) *cancelled_ = true;
  Stop();
}

void RecordingCheck::Stop() {
  poll_.stop();
  running_ = false;
}

void RecordingCheck::Poll() {
  if (!state_.MeasurementActive) {
    Stop();
    emit Failed(tr("Measuring stopped before the check had its %1 s.").arg(duration_.count() / 1000.0));
    return;
  }
  const auto elapsed = std::chrono::milliseconds(elapsed_.elapsed());
  // Progress stays at 99 until the result arrives; the divisor of at least 1 guards a zero
  // duration. Example: 1500 of 5000 ms gives 30.
  emit Progress(static_cast<int>(std::min<long long>(99, 100 * elapsed.count() / std::max<long long>(1, duration_.count()))));
  // Analyse stops the timer, so it runs once per check.
  if (elapsed >= duration_) Analyse();
}

// Reading the ring and the analysis run on a worker; the result comes back on this object's thread.
void RecordingCheck::Analyse() {
  poll_.stop();
  // Reads no more than the duration plus two seconds' worth of records. Example: 5500 ms gives (5
  // + 2) * 100 = 700 records at most; LastRecordedSpan then trims them to the exact span.
  const int count = std::min(stream_.GetRecordCount(),
                             static_cast<int>(duration_.count() / 1000 + 2) * kMostRecordsPerSecond);
  // Taken on this thread, so the worker reads the ring as it stood when the duration ran out.
  const int writePosition = stream_.GetWritePosition();
  auto cancelled = cancelled_;
  // Duration and tolerances are copied into the worker, so a later Start that changes the members
  // does not affect this run.
  worker_ = std::thread([this, count, writePosition, cancelled, duration = duration_, tolerances = tolerances_] {
    std::vector<_STRUCT_ROHWERTE> records(static_cast<std::size_t>(count));
    int read = 0;
    const bool ok = count > 0 && stream_.ReadNewest(records.data(), count, &read, writePosition);
    // A failed read leaves no records, yet the analysis still runs, on empty input.
    records.resize(ok ? static_cast<std::size_t>(read) : 0);
    auto outcome = std::make_shared<CheckOutcome>();
    outcome->input = SignalsFromRecords(channel_, LastRecordedSpan(std::move(records), duration));
    outcome->result = RunSignalCheck(outcome->input, tolerances);
    outcome->tolerances = tolerances;
    // Posted as a queued call, so Stop and the signals run on this object's thread rather than the
    // worker's.
    QMetaObject::invokeMethod(this, [this, cancelled, ok, outcome = std::shared_ptr<const CheckOutcome>(outcome)] {
      if (*cancelled) return;
      Stop();
      if (!ok) {
        emit Failed(tr("The recording could not be read."));
        return;
      }
      emit Progress(100);
      emit Finished(outcome);
    }, Qt::QueuedConnection);
  });
}

}  // namespace analysis

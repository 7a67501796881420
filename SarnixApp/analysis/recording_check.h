// A signal check on the monitor's running recording of one channel: it waits while the recording
// grows by the check's duration, then reads the last that many seconds of it and analyses them on
// a worker thread. The window only starts it, shows its progress and takes the result; nothing
// here touches the chip.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/analysis/check_tolerances.h"
#include "SarnixApp/analysis/signal_check.h"

namespace analysis {

struct CheckOutcome {
  CheckInput input;
  CheckResult result;
  CheckTolerances tolerances;
};

class RecordingCheck : public QObject {
  Q_OBJECT

 public:
  RecordingCheck(int channel, CStreamRingFile& stream, const AcquisitionState& state, QObject* parent = nullptr);
  // Waits for a running analysis to end.
  ~RecordingCheck() override;

  // False with `why` when measuring is off or a check runs already.
  bool Start(std::chrono::milliseconds duration, const CheckTolerances& tolerances, QString& why);
  // Nothing more is reported for the check under way.
  void Cancel();
  bool IsRunning() const { return running_; }

 signals:
  void Progress(int percent);
  void Finished(std::shared_ptr<const analysis::CheckOutcome> outcome);
  void Failed(const QString& why);

 private:
  void Poll();
  void Analyse();
  void Stop();

  const int channel_;
  CStreamRingFile& stream_;
  const AcquisitionState& state_;
  QTimer poll_;
  QElapsedTimer elapsed_;
  std::chrono::milliseconds duration_{0};
  CheckTolerances tolerances_;
  bool running_ = false;
  std::shared_ptr<std::atomic<bool>> cancelled_;  // the worker's, replaced by every start
  std::thread worker_;
};

// The records of the last `duration` of a recording, oldest first: from the newest records, those
// within `duration` of the newest one's time stamp and after any restart of the stamps.
std::vector<_STRUCT_ROHWERTE> LastRecordedSpan(std::vector<_STRUCT_ROHWERTE> newest, std::chrono::milliseconds duration);

}  // namespace analysis

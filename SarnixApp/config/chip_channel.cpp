/*
 * Runs one chip action at a time on a std::thread. Run marks the channel busy and starts the
 * worker. The worker posts its progress and its completion back as queued calls, and Finish joins
 * the thread, clears the busy flag and calls done.
 */
#include "SarnixApp/config/chip_channel.h"

CChipChannel::CChipChannel(int channel, QObject* parent) : QObject(parent), channel_(channel) {}

CChipChannel::~CChipChannel() {
  if (worker_.joinable()) worker_.join();
}

bool CChipChannel::Run(QObject* receiver, Work work, Done done) {
  // While an action runs, the call is refused, so worker_ is not reassigned while it is still
  // joinable; assigning to a joinable std::thread calls std::terminate.
  if (busy_) return false;
  busy_ = true;
  emit BusyChanged(true);
  emit ProgressChanged(0, 1);
  // The QPointer turns null if the receiver is destroyed, and Finish then skips done.
  QPointer<QObject> target(receiver);
  worker_ = std::thread([this, target, work = std::move(work), done = std::move(done)] {
    work([this](int stepsDone, int total) {
      QMetaObject::invokeMethod(this, [this, stepsDone, total] { emit ProgressChanged(stepsDone, total); },
                                Qt::QueuedConnection);
    });
    // Queued: it runs on this object's thread, and never once this object is gone.
    QMetaObject::invokeMethod(this, [this, target, done] { Finish(target, done); }, Qt::QueuedConnection);
  });
  return true;
}

void CChipChannel::Finish(const QPointer<QObject>& receiver, const Done& done) {
  // The worker queues this call as its last act, so the join only waits for the thread to return.
  if (worker_.joinable()) worker_.join();
  busy_ = false;
  emit BusyChanged(false);
  // The busy flag is cleared before done runs, so done can start the next action through Run.
  if (receiver && done) done();
}

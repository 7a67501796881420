#include "SarnixApp/platform/auto_reset_event.h"

#include <condition_variable>
#include <mutex>

namespace {

// One lock and one condition for every event, so that a thread can wait for two events at once
// without lock-ordering between them. A set wakes every waiter of the process to check its own
// events; the program has a handful of worker threads, so that costs nothing measurable.
std::mutex& EventLock() {
  static std::mutex lock;
  return lock;
}

std::condition_variable& EventChanged() {
  static std::condition_variable changed;
  return changed;
}

}  // namespace

void AutoResetEvent::Set() {
  {
    std::lock_guard lock(EventLock());
    Signalled = true;
  }
  EventChanged().notify_all();
}

void AutoResetEvent::Wait() {
  std::unique_lock lock(EventLock());
  EventChanged().wait(lock, [this] { return Signalled; });
  Signalled = false;
}

int WaitForEither(AutoResetEvent& first, AutoResetEvent& second) {
  std::unique_lock lock(EventLock());
  EventChanged().wait(lock, [&] { return first.Signalled || second.Signalled; });
  AutoResetEvent& woken = first.Signalled ? first : second;
  woken.Signalled = false;
  return &woken == &first ? 0 : 1;
}

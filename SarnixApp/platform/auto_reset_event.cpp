#include "SarnixApp/platform/auto_reset_event.h"

#include <mutex>

namespace {

// One lock for every event, so that a thread can wait for two events at once without
// lock-ordering between them. A set wakes only the threads listed as waiting for its event.
std::mutex& EventLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// Enters a waiting call in an event's list for as long as the call waits. Caller holds EventLock.
class AutoResetEvent::WaitingFor {
 public:
  WaitingFor(AutoResetEvent& event, std::condition_variable& woken) : event_(event), entry_{&woken, event.Waiters} {
    event_.Waiters = &entry_;
  }
  ~WaitingFor() {
    Waiter** link = &event_.Waiters;
    while (*link != &entry_) link = &(*link)->next;
    *link = entry_.next;
    // A set that this call leaves pending may be the one another waiter of the event is due.
    if (event_.Signalled && event_.Waiters != nullptr) event_.Waiters->woken->notify_one();
  }
  WaitingFor(const WaitingFor&) = delete;
  WaitingFor& operator=(const WaitingFor&) = delete;

 private:
  AutoResetEvent& event_;
  Waiter entry_;
};

void AutoResetEvent::Set() {
  std::lock_guard lock(EventLock());
  Signalled = true;
  // Under the lock: a woken call may return and take its condition with it at once.
  if (Waiters != nullptr) Waiters->woken->notify_one();
}

// Each waiting call has a condition of its own; its entries leave the events' lists only after it
// has taken its event, so a set it leaves pending goes on to another waiter.
void AutoResetEvent::Wait() {
  std::unique_lock lock(EventLock());
  std::condition_variable woken;
  const WaitingFor waiting(*this, woken);
  woken.wait(lock, [this] { return Signalled; });
  Signalled = false;
}

int WaitForEither(AutoResetEvent& first, AutoResetEvent& second) {
  std::unique_lock lock(EventLock());
  std::condition_variable woken;
  const AutoResetEvent::WaitingFor waitingForFirst(first, woken);
  const AutoResetEvent::WaitingFor waitingForSecond(second, woken);
  woken.wait(lock, [&] { return first.Signalled || second.Signalled; });
  AutoResetEvent& taken = first.Signalled ? first : second;
  taken.Signalled = false;
  return &taken == &first ? 0 : 1;
}

#include "SarnixApp/platform/auto_reset_event.h"

#include <condition_variable>
#include <mutex>

namespace {

// One lock for every event, so that a thread can wait for two events at once without
// lock-ordering between them. A set wakes only the threads listed as waiting for its event.
std::mutex& EventLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// How a waiting thread is woken: one per thread, made at its first wait. A set wakes it after
// leaving the event lock, so the woken thread does not at once block on that lock; the set holds
// its own reference meanwhile, so a thread that ends right after its wait takes nothing with it.
class AutoResetEvent::Wake {
 public:
  static const std::shared_ptr<Wake>& OfThisThread() {
    thread_local const std::shared_ptr<Wake> wake = std::make_shared<Wake>();
    return wake;
  }

  // Caller holds EventLock: a Notify from now on ends the next Sleep.
  void Arm() {
    std::lock_guard lock(mutex_);
    notified_ = false;
  }
  // Returns once notified since the last Arm; the caller rechecks its events (a notification may
  // be left over from an earlier set).
  void Sleep() {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [this] { return notified_; });
  }
  void Notify() {
    {
      std::lock_guard lock(mutex_);
      notified_ = true;
    }
    condition_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool notified_ = false;
};

// Enters a waiting call in an event's list for as long as the call waits. Caller holds EventLock.
class AutoResetEvent::WaitingFor {
 public:
  WaitingFor(AutoResetEvent& event, const std::shared_ptr<Wake>& wake) : event_(event), entry_{wake, event.Waiters} {
    event_.Waiters = &entry_;
  }
  ~WaitingFor() {
    Waiter** link = &event_.Waiters;
    while (*link != &entry_) link = &(*link)->next;
    *link = entry_.next;
    // A set that this call leaves pending may be the one another waiter of the event is due. Rare:
    // woken under the lock.
    if (event_.Signalled && event_.Waiters != nullptr) event_.Waiters->wake->Notify();
  }
  WaitingFor(const WaitingFor&) = delete;
  WaitingFor& operator=(const WaitingFor&) = delete;

 private:
  AutoResetEvent& event_;
  Waiter entry_;
};

void AutoResetEvent::Set() {
  std::shared_ptr<Wake> waiter;
  {
    std::lock_guard lock(EventLock());
    Signalled = true;
    if (Waiters != nullptr) waiter = Waiters->wake;
  }
  if (waiter) waiter->Notify();
}

// Sleeps with the lock released until `taken` holds; the call's entries leave the events' lists
// only after it has taken its event, so a set it leaves pending goes on to another waiter.
template <typename Taken>
void AutoResetEvent::SleepUntil(std::unique_lock<std::mutex>& lock, Wake& wake, Taken&& taken) {
  while (true) {
    wake.Arm();
    if (taken()) return;
    lock.unlock();
    wake.Sleep();
    lock.lock();
  }
}

void AutoResetEvent::Wait() {
  std::unique_lock lock(EventLock());
  const std::shared_ptr<Wake>& wake = Wake::OfThisThread();
  const WaitingFor waiting(*this, wake);
  SleepUntil(lock, *wake, [this] { return Signalled; });
  Signalled = false;
}

int WaitForEither(AutoResetEvent& first, AutoResetEvent& second) {
  std::unique_lock lock(EventLock());
  const std::shared_ptr<AutoResetEvent::Wake>& wake = AutoResetEvent::Wake::OfThisThread();
  const AutoResetEvent::WaitingFor waitingForFirst(first, wake);
  const AutoResetEvent::WaitingFor waitingForSecond(second, wake);
  AutoResetEvent::SleepUntil(lock, *wake, [&] { return first.Signalled || second.Signalled; });
  AutoResetEvent& taken = first.Signalled ? first : second;
  taken.Signalled = false;
  return &taken == &first ? 0 : 1;
}

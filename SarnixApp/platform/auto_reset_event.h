// An event that wakes one waiter and then clears itself, the way the worker threads are triggered
// and stopped: a set that no one waits for yet stays pending, and several sets before a wait
// coalesce into one wake-up.
#pragma once

#include <memory>
#include <mutex>

class AutoResetEvent {
 public:
  AutoResetEvent() = default;
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  // Wakes only the threads waiting for this event.
  void Set();
  // Blocks until the event is set, then clears it.
  void Wait();

 private:
  friend int WaitForEither(AutoResetEvent& first, AutoResetEvent& second);

  class Wake;
  // One waiting call's entry in the list of each event it waits for; it lives on that call's stack.
  struct Waiter {
    std::shared_ptr<Wake> wake;  // of the waiting thread
    Waiter* next;
  };
  class WaitingFor;
  template <typename Taken>
  static void SleepUntil(std::unique_lock<std::mutex>& lock, Wake& wake, Taken&& taken);

  bool Signalled = false;
  Waiter* Waiters = nullptr;
};

// Blocks until either event is set and clears only that one: 0 for `first`, 1 for `second`. When
// both are set, `first` wins, so a stop event passed first ends a worker even while its trigger
// keeps firing.
int WaitForEither(AutoResetEvent& first, AutoResetEvent& second);

// An event that wakes one waiter and then clears itself, the way the worker threads are triggered
// and stopped: a set that no one waits for yet stays pending, and several sets before a wait
// coalesce into one wake-up.
#pragma once

class AutoResetEvent {
 public:
  AutoResetEvent() = default;
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void Set();
  // Blocks until the event is set, then clears it.
  void Wait();

 private:
  friend int WaitForEither(AutoResetEvent& first, AutoResetEvent& second);

  bool Signalled = false;
};

// Blocks until either event is set and clears only that one: 0 for `first`, 1 for `second`. When
// both are set, `first` wins, so a stop event passed first ends a worker even while its trigger
// keeps firing.
int WaitForEither(AutoResetEvent& first, AutoResetEvent& second);

// The events that trigger and stop the worker threads: nothing set is lost, a wake-up clears only
// the event that caused it, and a stop passed first wins over a trigger.
#include "SarnixApp/platform/auto_reset_event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

TEST(AutoResetEventTest, SetBeforeWaitIsKept) {
  AutoResetEvent event;
  event.Set();
  event.Wait();  // returns at once; a lost set would block here

  AutoResetEvent first;
  AutoResetEvent second;
  second.Set();
  EXPECT_EQ(WaitForEither(first, second), 1);
}

TEST(AutoResetEventTest, WaitClearsTheEventAndSetsCoalesce) {
  AutoResetEvent event;
  AutoResetEvent other;
  event.Set();
  event.Set();
  event.Wait();
  // Still set, the event would win over `other`.
  other.Set();
  EXPECT_EQ(WaitForEither(event, other), 1);
}

TEST(AutoResetEventTest, FirstWinsWhenBothAreSetAndSecondStaysPending) {
  AutoResetEvent stop;
  AutoResetEvent trigger;
  trigger.Set();
  stop.Set();
  EXPECT_EQ(WaitForEither(stop, trigger), 0);
  EXPECT_EQ(WaitForEither(stop, trigger), 1);
}

TEST(AutoResetEventTest, SetFromAnotherThreadWakesAWaiter) {
  AutoResetEvent stop;
  AutoResetEvent trigger;
  AutoResetEvent started;
  int woken = -1;
  std::thread waiter([&] {
    started.Set();
    woken = WaitForEither(stop, trigger);
  });
  started.Wait();
  trigger.Set();
  waiter.join();
  EXPECT_EQ(woken, 1);

  std::thread plainWaiter([&] { stop.Wait(); });
  stop.Set();
  plainWaiter.join();
}

// A set wakes one waiter of its event. When that waiter takes its other event instead (the one it
// names first), the set stays pending and must still reach the event's other waiter. Repeated, so
// that in most rounds both threads are asleep when the events are set.
TEST(AutoResetEventTest, ASetLeftByAWaiterReachesTheNextWaiterOfItsEvent) {
  using namespace std::chrono_literals;
  for (int round = 0; round < 200; ++round) {
    AutoResetEvent shared;
    AutoResetEvent own;
    AutoResetEvent firstStarted;
    AutoResetEvent secondStarted;
    auto firstWaiter = std::async(std::launch::async, [&] {
      firstStarted.Set();
      return WaitForEither(own, shared);
    });
    auto secondWaiter = std::async(std::launch::async, [&] {
      secondStarted.Set();
      shared.Wait();
    });
    firstStarted.Wait();
    secondStarted.Wait();
    own.Set();
    shared.Set();
    const bool secondWoke = secondWaiter.wait_for(5s) == std::future_status::ready;
    if (!secondWoke) shared.Set();  // lets it end before the events go
    ASSERT_TRUE(secondWoke) << "round " << round;
    EXPECT_EQ(firstWaiter.get(), 0);
  }
}

}  // namespace

#include "SarnixApp/platform/thread_priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace {

int ThreadNiceValue() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

TEST(ThreadPriorityTest, LowersOnlyTheCallingThread) {
  const int before = ThreadNiceValue();
  bool lowered = false;
  int workerNice = 0;
  std::thread worker([&] {
    lowered = LowerCurrentThreadPriority();
    workerNice = ThreadNiceValue();
  });
  worker.join();
  ASSERT_TRUE(lowered);
  EXPECT_EQ(workerNice, 19);
  EXPECT_EQ(ThreadNiceValue(), before);
}

}  // namespace

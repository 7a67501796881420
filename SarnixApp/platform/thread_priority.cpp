#include "SarnixApp/platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The weakest ordinary priority. SCHED_IDLE would starve the workers on a loaded machine, which
// the lowest priority of a normal thread never does.
constexpr int kLowestNiceValue = 19;

}  // namespace

bool LowerCurrentThreadPriority() {
  // On Linux a thread id addresses that thread alone.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestNiceValue) == 0;
}

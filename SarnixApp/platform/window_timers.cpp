#include "SarnixApp/platform/window_timers.h"

void WindowTimers::Set(int id, int milliseconds) {
  auto& timer = timers_[id];
  if (!timer) {
    // Owned here, not by the owner object, so that it is deleted exactly once.
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, owner_, [this, id] { handler_(id); });
  }
  timer->start(milliseconds);
}

void WindowTimers::Kill(int id) {
  if (const auto it = timers_.find(id); it != timers_.end()) it->second->stop();
}

bool WindowTimers::IsRunning(int id) const {
  const auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

// Timers of one owner with fixed ids, as window timers work: setting an id that runs restarts it
// with the new period, killing stops it; every tick calls the owner's handler with the id.
// Use them on the owner's thread only.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class WindowTimers {
 public:
  using Handler = std::function<void(int id)>;

  WindowTimers(QObject* owner, Handler handler) : owner_(owner), handler_(std::move(handler)) {}

  void Set(int id, int milliseconds);
  void Kill(int id);
  bool IsRunning(int id) const;

 private:
  QObject* owner_;
  Handler handler_;
  std::map<int, std::unique_ptr<QTimer>> timers_;
};

// Helpers shared by the test programs: bounded waits on the event loop, the debug-output
// capture, readable Qt strings in failure messages.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "SarnixApp/device/debug_output.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace test_support {

// Runs the event loop until the condition holds; false after the time limit. The limit is
// generous because the workers run at the lowest priority on a machine that may be busy.
inline bool RunUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// How often `part` stands in `text`, overlapping occurrences counted.
inline int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Collects the debug output for as long as it lives.
class DebugCapture {
 public:
  DebugCapture() {
    SetDebugSink([this](std::string_view text) {
      std::lock_guard lock(mutex_);
      text_ += text;
    });
  }
  ~DebugCapture() { SetDebugSink(nullptr); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace test_support

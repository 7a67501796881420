/*
 * Sends printf-style debug text to one replaceable sink and drops messages above the chosen level.
 * Print formats twice: once to measure the length and once into a buffer with room for the
 * terminator. The sink gets the text without that terminator. The sink runs with the mutex held,
 * so replacing it waits for any print in progress.
 */
#include "SarnixApp/device/debug_output.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex sinkMutex;
DebugSink currentSink;
std::atomic<int> chosenLevel{kDebugEvents};

void Print(int level, const char* format, va_list arguments) {
  // The level is checked before locking, so rejected messages never wait on the mutex.
  if (level > chosenLevel.load()) return;
  std::lock_guard lock(sinkMutex);
  if (!currentSink) return;
  va_list copy;
  // Measuring uses up a va_list, so it works on a copy and the original stays for the real
  // formatting.
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A format error or empty text never reaches the sink.
  if (length <= 0) return;
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  currentSink(std::string_view(text.data(), static_cast<std::size_t>(length)));
}

}  // namespace

void SetDebugSink(DebugSink sink) {
  std::lock_guard lock(sinkMutex);
  currentSink = std::move(sink);
}

// Out-of-range levels are clamped, e.g. -3 becomes 0.
void SetDebugLevel(int level) { chosenLevel = std::clamp(level, 0, kDebugLevelMaximum); }

int DebugLevel() { return chosenLevel.load(); }

void DebugPrintAt(int level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print(level, format, arguments);
  va_end(arguments);
}

void DebugPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Print(kDebugEvents, format, arguments);
  va_end(arguments);
}

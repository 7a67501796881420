#include "SarnixApp/device/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex sinkMutex;
DebugSink currentSink;

}  // namespace

void SetDebugSink(DebugSink sink) {
  std::lock_guard lock(sinkMutex);
  currentSink = std::move(sink);
}

void DebugPrint(const char* format, ...) {
  std::lock_guard lock(sinkMutex);
  if (!currentSink) return;
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    currentSink(std::string_view(text.data(), static_cast<std::size_t>(length)));
  }
  va_end(arguments);
}

// The process-wide debug output: printf-style texts to whatever sink the program installed
// (standard error in sarnixctl, the debug window in the monitor). Thread-safe.
#pragma once

#include <functional>
#include <string_view>

using DebugSink = std::function<void(std::string_view text)>;

// Replaces the sink; an empty sink drops the texts.
void SetDebugSink(DebugSink sink);

// Formats the text and hands it to the sink; does nothing without a sink.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

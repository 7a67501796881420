// The process-wide debug output: printf-style texts to whatever sink the program installed
// (standard error in sarnixctl, the debug window in the monitor). Thread-safe.
#pragma once

#include <functional>
#include <string_view>

using DebugSink = std::function<void(std::string_view text)>;

// Replaces the sink; an empty sink drops the texts.
void SetDebugSink(DebugSink sink);

// How much the debug output tells: each text has the level it needs, and only texts up to the
// chosen level reach the sink. 0 tells nothing.
inline constexpr int kDebugFailures = 1;   // what failed or stopped
inline constexpr int kDebugEvents = 2;     // adapters found, opened and removed (the default)
inline constexpr int kDebugChips = 3;      // chips identified and lost
inline constexpr int kDebugCommands = 4;   // chip commands sent
inline constexpr int kDebugSamples = 5;    // every batch of samples read
inline constexpr int kDebugLevelMaximum = 5;

// Clamped to 0 ... kDebugLevelMaximum.
void SetDebugLevel(int level);
int DebugLevel();

// Formats the text and hands it to the sink when `level` is within the chosen level; does
// nothing without a sink.
void DebugPrintAt(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A text of level kDebugEvents.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

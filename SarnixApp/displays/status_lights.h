// What the status word of a channel shows in the measurement-1 dialog: the colour of each status
// LED and the display's "E" and "R" lamps. One table names the LEDs, their status bit, what the
// bit means on either chip, their tool tips and their group in the dialog.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The states of CStatusLED.
enum LedState : int { kLedOff = 0, kLedRed = 1, kLedYellow = 2, kLedGreen = 3 };

// An error bit lights red when set and green when clear; an event bit green when set and nothing
// when clear; a bit the channel's chip does not have leaves its LED off (and hidden).
enum class BitMeaning { Absent, Error, Event };

enum class LedGroup { ErrorLeft, ErrorRight, Trigger, Reference };

struct StatusLedInfo {
  std::uint16_t Mask;
  std::array<BitMeaning, 2> Meaning;  // channel 0, channel 1
  std::array<unsigned, 2> ToolTip;    // string-table ids, channel 0, channel 1
  LedGroup Group;
};

inline constexpr int kStatusLedCount = 15;
// In the order the dialog shows them within each group.
extern const std::array<StatusLedInfo, kStatusLedCount> kStatusLeds;

// The LED's label on the channel: the status bit's name on that chip.
std::string_view StatusLedName(const StatusLedInfo& led, int channel);

struct StatusLights {
  std::array<LedState, kStatusLedCount> Leds{};
  bool ErrorLamp = false;      // any of the error bits 0 … 8
  bool ReferenceLamp = false;  // the reference mark has been passed
};

// A word that carries no chip identification is no answer from the chip (a failed read leaves 0
// behind): every LED stays off and both lamps unlit, so no LED turns green without an answer.
StatusLights LightsOfStatusWord(int channel, std::uint32_t statusWord);

// Application-wide state that the acquisition shares with the windows; owned by the application
// object (or by sarnixctl), read and written from several threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

struct AcquisitionState {
  std::atomic<int> MeasurementActive{0};
  std::array<std::atomic<int>, 2> ChipType{};                 // 0 none, 1 KV-Taliq, 2 KV-TalqM
  std::array<std::atomic<std::uint32_t>, 2> StatusWord{};     // last word read from register 0x08
  std::atomic<int> PacketsLost{0};
  // The status of the latest failed sample read per channel since the recording started; 0 while
  // every read succeeded.
  std::array<std::atomic<std::uint32_t>, 2> ReadFailure{};
  // Gaps in the recording per channel since it started: sampling ticks that came while the batch
  // of the tick before had not even begun (their samples are never read), and every sample a
  // tick wanted and did not get, those of skipped ticks included.
  std::array<std::atomic<long long>, 2> SkippedTicks{};
  std::array<std::atomic<long long>, 2> LostSamples{};
};

// Samples passed on live while measuring: each raw record the acquisition appends, converted into
// physical values, numbered and stamped with the time it was read.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/device/raw_values.h"
#include "SarnixApp/scope/convert_record.h"

struct LiveSample {
  int Channel = 0;
  int ChipType = 0;
  std::uint64_t Sequence = 0;         // per channel, from 0 without gaps in what is passed on
  std::uint32_t Milliseconds = 0;     // since the recording started
  std::chrono::system_clock::time_point Time;
  std::uint32_t StatusWord = 0;       // the channel's newest status word
  _STRUCT_WERTE_CALC Values{};
};

// Converts the batches the channels' workers append into live samples for a sink. Each channel's
// batches come from that channel's worker only, so the channels need no lock between them.
class LiveSampleSource {
 public:
  using Sink = std::function<void(const LiveSample&)>;
  // `recordingClock` gives the milliseconds since the recording started, the clock the records'
  // time stamps come from, so each sample's wall time is exact to the millisecond.
  LiveSampleSource(const AcquisitionState& state, std::function<std::uint32_t()> recordingClock, Sink sink);

  // On the channel's worker thread.
  void Take(int channel, const _STRUCT_ROHWERTE* records, int count);
  // Samples passed on so far; from any thread.
  std::uint64_t Delivered(int channel) const { return channels_.at(channel).next.load(); }

 private:
  struct ChannelState {
    _STRUCT_WERTE_CALC previous{};
    std::atomic<std::uint64_t> next{0};
  };

  const AcquisitionState& state_;
  const std::function<std::uint32_t()> recordingClock_;
  const Sink sink_;
  std::array<ChannelState, 2> channels_;
};

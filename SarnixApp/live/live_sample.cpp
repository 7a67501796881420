#include "SarnixApp/live/live_sample.h"

LiveSampleSource::LiveSampleSource(const AcquisitionState& state, std::function<std::uint32_t()> recordingClock,
                                   Sink sink)
    : state_(state), recordingClock_(std::move(recordingClock)), sink_(std::move(sink)) {}

void LiveSampleSource::Take(int channel, const _STRUCT_ROHWERTE* records, int count) {
  ChannelState& state = channels_.at(channel);
  const auto wallNow = std::chrono::system_clock::now();
  const std::uint32_t recordingNow = recordingClock_();
  LiveSample sample;
  sample.Channel = channel;
  sample.ChipType = state_.ChipType[channel].load();
  sample.StatusWord = state_.StatusWord[channel].load();
  for (int i = 0; i < count; ++i) {
    const _STRUCT_ROHWERTE& record = records[i];
    sample.Sequence = state.next.load();
    sample.Milliseconds = record.TimeStamp;
    sample.Time = wallNow - std::chrono::milliseconds(recordingNow - record.TimeStamp);
    ConvertRecord(channel, record, sample.Values, sample.Sequence == 0 ? nullptr : &state.previous);
    state.previous = sample.Values;
    sink_(sample);
    state.next.store(sample.Sequence + 1);
  }
}

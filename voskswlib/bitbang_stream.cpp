#include "voskswlib/bitbang_stream.h"

#include <algorithm>

namespace bitbang {
namespace {

constexpr std::uint8_t kPinClock = 0x01;
constexpr std::uint8_t kPinDataOut = 0x02;
constexpr std::uint8_t kPinDataIn = 0x04;
constexpr std::uint8_t kPinChipSelect = 0x08;
constexpr std::uint8_t kSelected = 0x00;

// Walks the samples in order, word by word, as the chip select frames them.
class SampleReader {
 public:
  explicit SampleReader(std::span<const std::uint8_t> samples) : samples_(samples) {}

  void Skip() { ++next_; }

  // Moves to the next sample whose chip select is at the given level.
  bool SeekSelected(bool selected) {
    while (next_ < samples_.size() && IsSelected(samples_[next_]) != selected) ++next_;
    return next_ < samples_.size();
  }

  // Shifts in the data pin of each clock-high sample until the chip select rises, counting the
  // bit index down from `bitCount`; bits below `lowestBit` are dropped. False if the samples end
  // before the word does.
  bool ReadWord(int bitCount, int lowestBit, std::uint32_t& value) {
    int bit = bitCount;
    for (; next_ < samples_.size(); ++next_) {
      const std::uint8_t sample = samples_[next_];
      if (!IsSelected(sample)) return true;
      if ((sample & kPinClock) == 0) continue;
      --bit;
      if (bit >= lowestBit && (sample & kPinDataIn) != 0) value |= std::uint32_t{1} << bit;
    }
    return false;
  }

 private:
  static bool IsSelected(std::uint8_t sample) { return (sample & kPinChipSelect) == 0; }

  std::span<const std::uint8_t> samples_;
  std::size_t next_ = 0;
};

}  // namespace

WordPattern EncodeWord(bridge::SpiWord word) {
  const std::uint16_t bits = static_cast<std::uint16_t>(word.first << 8 | word.second);
  WordPattern pattern{};
  std::size_t next = 0;
  pattern[next++] = kSelected;
  for (int bit = 15; bit >= 0; --bit) {
    const std::uint8_t data = (bits >> bit) & 1 ? kPinDataOut : 0;
    pattern[next++] = data;
    pattern[next++] = data | kPinClock;
  }
  pattern[next++] = kSelected;
  pattern[next++] = kPinChipSelect;
  pattern[next++] = kPinChipSelect;
  return pattern;
}

std::optional<std::uint32_t> DecodeRegisterAnswer(std::span<const std::uint8_t> samples) {
  SampleReader reader(samples);
  reader.Skip();
  std::uint32_t value = 0;
  const bool complete = reader.SeekSelected(true) && reader.SeekSelected(false)  // RD0 word
                        && reader.SeekSelected(true) &&
                        reader.ReadWord(16, 0, value)  // read-continue
                        && reader.SeekSelected(true) && reader.ReadWord(32, 16, value);  // empty
  return complete ? std::optional(value) : std::nullopt;
}

std::optional<std::uint16_t> DecodeWordAnswer(std::span<const std::uint8_t> samples) {
  SampleReader reader(samples);
  reader.Skip();
  std::uint32_t value = 0;
  const bool complete = reader.SeekSelected(true) && reader.ReadWord(16, 0, value);
  return complete ? std::optional(static_cast<std::uint16_t>(value)) : std::nullopt;
}

std::size_t SamplesBeforeSelect(std::span<const std::uint8_t> samples) {
  const auto selected = std::find_if(samples.begin(), samples.end(),
                                     [](std::uint8_t sample) { return (sample & kPinChipSelect) == kSelected; });
  return static_cast<std::size_t>(selected - samples.begin());
}

}  // namespace bitbang

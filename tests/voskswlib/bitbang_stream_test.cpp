// Pin patterns of one SPI word and the decoding of the chip's answer from pin samples.
#include "voskswlib/bitbang_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/vosklib/support/bridge_test_support.h"

namespace {

using bridge::MakeWord;
using bridge::WordType;
using bridge_test::Bytes;
using bridge_test::ToHex;

constexpr std::uint8_t kNoHwa = 255;
constexpr std::uint8_t kClock = 0x01;
constexpr std::uint8_t kDataIn = 0x04;
constexpr std::uint8_t kIdle = 0x08;

TEST(BitBangPattern, ClocksEachBitOutMostSignificantFirstInsideTheChipSelect) {
  EXPECT_EQ(ToHex(bitbang::EncodeWord(MakeWord(WordType::Address, kNoHwa, 0x0B))),
            "00 02 03 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 02 03 "
            "00 01 02 03 02 03 00 08 08");
  EXPECT_EQ(ToHex(bitbang::EncodeWord(MakeWord(WordType::Data, kNoHwa, 0x20))),
            "00 02 03 00 01 02 03 00 01 00 01 00 01 00 01 00 01 00 01 00 01 02 03 00 01 00 01 "
            "00 01 00 01 00 01 00 08 08");
}

// The pin samples of `pattern` with the chip driving `answer` on its data output, each bit from
// the clock's falling edge (the state before the rising one) to the next falling edge.
Bytes Answered(const bitbang::WordPattern& pattern, std::uint16_t answer) {
  Bytes samples(pattern.begin(), pattern.end());
  int bit = 16;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i] & kClock) == 0) continue;
    if ((answer >> --bit) & 1) {
      samples[i - 1] |= kDataIn;
      samples[i] |= kDataIn;
    }
  }
  return samples;
}

void Append(Bytes& to, const Bytes& samples) {
  to.insert(to.end(), samples.begin(), samples.end());
}

// A read as the bridge returns it: a sample from before the transfer, the RD0 word (answered
// with left-over bits), pauses, the read-continue word with bits 15-0, the empty word with 31-16,
// then idle samples.
Bytes ReadSamples(std::uint32_t value) {
  Bytes samples{kIdle};
  Append(samples, Answered(bitbang::EncodeWord(MakeWord(WordType::Rd0, kNoHwa, 0x08)), 0xA5A5));
  Append(samples, Bytes(3, bitbang::kPause));
  Append(samples, Answered(bitbang::EncodeWord(MakeWord(WordType::ReadContinue, kNoHwa)),
                           static_cast<std::uint16_t>(value)));
  Append(samples, Answered(bitbang::EncodeWord(MakeWord(WordType::Empty, kNoHwa)),
                           static_cast<std::uint16_t>(value >> 16)));
  Append(samples, Bytes(4, kIdle));
  return samples;
}

TEST(BitBangAnswer, TakesLowHalfFromReadContinueAndHighHalfFromEmptyWord) {
  EXPECT_EQ(bitbang::DecodeRegisterAnswer(ReadSamples(0x56781234)), 0x56781234u);
  EXPECT_EQ(bitbang::DecodeRegisterAnswer(ReadSamples(0xFFFFFFFF)), 0xFFFFFFFFu);
  EXPECT_EQ(bitbang::DecodeRegisterAnswer(ReadSamples(0)), 0u);
}

TEST(BitBangAnswer, IsCompleteOnlyOnceTheEmptyWordsChipSelectRises) {
  const Bytes samples = ReadSamples(0x56781234);
  // The first 0x08 of the empty word's closing pair is the first sample that may complete it.
  const std::size_t complete = 1 + 36 + 3 + 36 + 35;
  for (std::size_t size = 0; size <= samples.size(); ++size) {
    const auto value = bitbang::DecodeRegisterAnswer(std::span(samples).first(size));
    EXPECT_EQ(value.has_value(), size >= complete) << size;
  }
}

TEST(BitBangAnswer, ReadsTheDataPinOnlyWithTheClockHigh) {
  Bytes samples = ReadSamples(0);
  for (std::uint8_t& sample : samples) {
    if ((sample & kClock) == 0) sample |= kDataIn;
  }
  EXPECT_EQ(bitbang::DecodeRegisterAnswer(samples), 0u);
}

TEST(BitBangAnswer, DecodesTheAnswerToASingleWord) {
  Bytes samples{kIdle};
  Append(samples, Answered(bitbang::EncodeWord({0x12, 0x34}), 0xBEEF));
  EXPECT_EQ(bitbang::DecodeWordAnswer(samples), 0xBEEF);
  EXPECT_EQ(bitbang::DecodeWordAnswer(std::span(samples).first(samples.size() - 3)), std::nullopt);
}

}  // namespace

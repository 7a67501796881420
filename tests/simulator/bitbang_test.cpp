// Channel B in asynchronous bit-bang mode: pin patterns out, pin samples back.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_fixture.h"

namespace sim::testing {
namespace {

constexpr std::uint8_t kClock = 0x01, kDataIn = 0x04, kChipSelect = 0x08;

// The pin stream of one SPI word: select, 16 bits (data, then clock high), release.
Bytes WordStream(std::uint8_t first, std::uint8_t second) {
  Bytes stream = {0x00};
  const std::uint16_t word = static_cast<std::uint16_t>((first << 8) | second);
  for (int bit = 15; bit >= 0; --bit) {
    const std::uint8_t d = ((word >> bit) & 1) ? 0x02 : 0x00;
    stream.push_back(d);
    stream.push_back(d | kClock);
  }
  stream.insert(stream.end(), {0x00, 0x08, 0x08});
  return stream;
}

// The chip's answer in each chip-select-low stretch: the data input at every clock-high sample.
std::vector<std::uint16_t> AnswersIn(const Bytes& samples) {
  std::vector<std::uint16_t> answers;
  bool inWord = false;
  for (const std::uint8_t s : samples) {
    const bool selected = (s & kChipSelect) == 0;
    if (selected && !inWord) answers.push_back(0);
    inWord = selected;
    if (selected && (s & kClock)) answers.back() = static_cast<std::uint16_t>((answers.back() << 1) | ((s & kDataIn) ? 1 : 0));
  }
  return answers;
}

class BitBangTest : public SimulatorTest {
 protected:
  d2xx::Handle OpenBitBang() {
    const d2xx::Handle b = Open(1);
    EXPECT_EQ(d2xx::SetBaudRate(b, 9600), d2xx::kOk);
    EXPECT_EQ(d2xx::SetBitMode(b, 0xFB, d2xx::kBitModeAsyncBitBang), d2xx::kOk);
    return b;
  }

  // Samples in small reads until `done` holds for everything collected (or the reads stop).
  Bytes CollectUntil(d2xx::Handle b, const std::function<bool(const Bytes&)>& done) {
    Bytes samples;
    for (int reads = 0; reads < 1000 && !done(samples); ++reads) {
      const Bytes more = Receive(b, 32);
      if (more.empty()) break;
      samples.insert(samples.end(), more.begin(), more.end());
    }
    return samples;
  }

  std::uint32_t ReadRegister(d2xx::Handle b, std::uint8_t address) {
    EXPECT_EQ(d2xx::Purge(b, d2xx::kPurgeRx), d2xx::kOk);
    Bytes stream = WordStream(0xC0, address);
    stream.insert(stream.end(), 5, 0x08);  // pauses
    for (const Bytes& word : {WordStream(0xE0, 0), WordStream(0x00, 0)}) stream.insert(stream.end(), word.begin(), word.end());
    Send(b, stream);
    const Bytes samples = CollectUntil(b, [](const Bytes& s) {
      return AnswersIn(s).size() == 3 && (s.back() & kChipSelect) != 0;
    });
    const std::vector<std::uint16_t> answers = AnswersIn(samples);
    EXPECT_EQ(answers.size(), 3u);
    if (answers.size() != 3) return 0;
    return (static_cast<std::uint32_t>(answers[2]) << 16) | answers[1];
  }
};

TEST_F(BitBangTest, EachWrittenByteYieldsOneSampleOfThePinsItSet) {
  Start();
  const d2xx::Handle b = OpenBitBang();
  const Bytes stream = WordStream(0x80, 0x0B);
  Send(b, stream);
  Bytes expected;
  for (const std::uint8_t byte : stream) expected.push_back(byte | kDataIn);  // no answer: input high
  const Bytes samples = CollectUntil(b, [&](const Bytes& s) {
    const auto at = std::search(s.begin(), s.end(), expected.begin(), expected.end());
    return at != s.end() && s.end() - at > static_cast<std::ptrdiff_t>(expected.size());
  });  // Samples of the held pins may come before the written ones.
  const auto at = std::search(samples.begin(), samples.end(), expected.begin(), expected.end());
  ASSERT_NE(at, samples.end());
  EXPECT_TRUE(std::all_of(samples.begin(), at, [](std::uint8_t s) { return s == kDataIn; }));
  EXPECT_TRUE(std::all_of(at + static_cast<std::ptrdiff_t>(expected.size()), samples.end(),
                          [](std::uint8_t s) { return s == (kChipSelect | kDataIn); }));
}

TEST_F(BitBangTest, HeldPinsAreSampledUntilTheReceiveFifoIsFullAndOnlyWhileBitBanging) {
  Start();
  const d2xx::Handle b = OpenBitBang();
  Send(b, {0x08});
  std::uint32_t queued = 0;
  ASSERT_TRUE(Eventually([&] { return d2xx::GetQueueStatus(b, &queued) == d2xx::kOk && queued >= 4096; }));
  EXPECT_EQ(queued, 4096u);
  const Bytes samples = Receive(b, 4096);
  EXPECT_EQ(samples.back(), kChipSelect | kDataIn);

  ASSERT_EQ(d2xx::SetBitMode(b, 0xFF, d2xx::kBitModeReset), d2xx::kOk);
  ASSERT_EQ(d2xx::Purge(b, d2xx::kPurgeRx | d2xx::kPurgeTx), d2xx::kOk);
  ASSERT_EQ(d2xx::GetQueueStatus(b, &queued), d2xx::kOk);
  EXPECT_EQ(queued, 0u);
  EXPECT_TRUE(Receive(b, 1).empty()) << "no samples outside bit-bang mode";
}

TEST_F(BitBangTest, ReceiveFifoLimitHoldsForTheSamplesOfWrittenBytesToo) {
  Start();
  const d2xx::Handle b = OpenBitBang();
  Send(b, {0x08});
  std::uint32_t queued = 0;
  ASSERT_TRUE(Eventually([&] { return d2xx::GetQueueStatus(b, &queued) == d2xx::kOk && queued >= 4096; }));
  // Chip select low with the clock high in the middle: a pin state the held pins never showed.
  const Bytes written = {0x00, 0x01, 0x00};
  Send(b, written);
  // The read ends at its time-out with what the full FIFO holds: none of the written bytes' samples.
  const Bytes samples = Receive(b, 4096 + written.size());
  ASSERT_EQ(samples.size(), 4096u);
  EXPECT_EQ(samples.back(), kChipSelect | kDataIn);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), kClock | kDataIn), 0);
  // With room again, sampling goes on with the pins the written bytes left behind.
  EXPECT_EQ(Receive(b, 1), (Bytes{kDataIn}));
}

TEST_F(BitBangTest, AWaitForSamplesEndsOnceTheyHaveArrivedOrAtItsTimeOut) {
  Start();
  const d2xx::Handle b = OpenBitBang();
  ASSERT_EQ(d2xx::Purge(b, d2xx::kPurgeRx), d2xx::kOk);
  const Bytes stream = WordStream(0xE0, 0x00);
  // The idle pins are sampled all the time, also between the status and the write: the wait asks
  // for a few more samples than those already queued and the word's own.
  constexpr std::uint32_t kIdleSamplesMeanwhile = 64;
  std::uint32_t queued = 0;
  ASSERT_EQ(d2xx::GetQueueStatus(b, &queued), d2xx::kOk);
  const auto wanted = static_cast<std::uint32_t>(queued + stream.size()) + kIdleSamplesMeanwhile;
  Send(b, stream);
  ASSERT_EQ(d2xx::WaitForQueue(b, wanted, 500000, &queued), d2xx::kOk);
  ASSERT_GE(queued, wanted);
  const Bytes samples = Receive(b, queued);
  EXPECT_EQ(AnswersIn(samples).size(), 1u) << "the whole word is back";
  EXPECT_NE(samples.back() & kChipSelect, 0) << "and the pins it left behind";

  // Outside bit-bang mode no sample comes: the wait ends at its time-out with an empty queue.
  ASSERT_EQ(d2xx::SetBitMode(b, 0xFF, d2xx::kBitModeReset), d2xx::kOk);
  ASSERT_EQ(d2xx::Purge(b, d2xx::kPurgeRx), d2xx::kOk);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(d2xx::WaitForQueue(b, 1, 20000, &queued), d2xx::kOk);
  EXPECT_EQ(queued, 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));

  ASSERT_EQ(d2xx::Close(b), d2xx::kOk);
  EXPECT_EQ(d2xx::WaitForQueue(b, 1, 20000, &queued), d2xx::kInvalidHandle);
}

TEST_F(BitBangTest, RegisterReadAndByteWriteReachTheMorvaModule) {
  Start();
  const d2xx::Handle b = OpenBitBang();
  EXPECT_EQ((ReadRegister(b, 0x08) >> 20) & 0x0F, 0x9u);
  EXPECT_EQ(ReadRegister(b, 0x48), 240117u) << "module serial number";

  Bytes write = WordStream(0x80, 0x1D);
  const Bytes data = WordStream(0xA0, 0x5C);
  write.insert(write.end(), data.begin(), data.end());
  Send(b, write);
  EXPECT_EQ((ReadRegister(b, 0x1C) >> 8) & 0xFF, 0x5Cu);
}

}  // namespace
}  // namespace sim::testing

/*
 * Builds the byte blocks that drive the MPSSE engine and decodes what the engine clocks back.
 * BlockBuilder appends three-byte pin pieces and eleven-byte framed SPI words to one vector, and
 * counts two answer bytes per framed word. A start piece drives the high GPIO byte to 0, and an
 * end piece returns it to its idle value. ReadBlockCache keeps the last read block, and a read
 * block's answer of 4n + 2 bytes for n reads is turned back into values by DecodeRegisterValues.
 */
#include "vosklib/mpsse_block.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <new>

#include "platform/d2xx/d2xx.h"

namespace mpsse {
namespace {

using bridge::MakeWord;
using bridge::SpiWord;
using bridge::WordType;

// Pin use of the low GPIO byte: bit 0 clock, bit 1 data out, bit 2 data in (the only input),
// bit 3 chip select (active low).
constexpr std::uint8_t kSetLowByte = 0x80;
constexpr std::uint8_t kSetHighByte = 0x82;
// Every low pin is an output except bit 2, the data-in pin.
constexpr std::uint8_t kLowDirection = 0xFB;
constexpr std::uint8_t kHighDirection = 0xFF;
constexpr std::uint8_t kDataOutHigh = 0x06;  // with the clock and chip select low: selected
constexpr std::uint8_t kHighIdle = 0x08;
constexpr std::uint8_t kClockBytesOutInMsbFirst = 0x31;
constexpr std::uint8_t kSetClockDivisor = 0x86;

constexpr std::size_t kPieceSize = 3;
constexpr std::size_t kFramedWordSize = 11;
constexpr std::uint32_t kAnswerBytesPerWord = 2;

class BlockBuilder {
 public:
  // Deselected pins are the caller's idle bits with bits 1 and 2 set. The size only reserves
  // capacity, so the appends do not reallocate when it is exact.
  BlockBuilder(std::uint8_t idleLowBits, std::size_t size)
      : deselectedLowPins_(static_cast<std::uint8_t>(idleLowBits | kDataOutHigh)) {
    block_.bytes.reserve(size);
  }

  void HighSpeedClockSetup() {
    Append({0x8A,    // base clock 60 MHz (divide-by-5 off)
            0x97,    // adaptive clocking off
            0x8D});  // three-phase clocking off
  }
  void ClockDivisor(std::uint16_t divisor) {
    // The divisor goes low byte first: 0x1234 gives the bytes 0x86 0x34 0x12.
    Append({kSetClockDivisor, static_cast<std::uint8_t>(divisor & 0xFF),
            static_cast<std::uint8_t>(divisor >> 8)});
  }
  void Start() { Append({kSetHighByte, 0x00, kHighDirection}); }
  void End() { Append({kSetHighByte, kHighIdle, kHighDirection}); }
  void Deselect() { Append({kSetLowByte, deselectedLowPins_, kLowDirection}); }
  // Each pause re-sends the deselected pin state, spending one three-byte piece of engine time
  // without clocking any data.
  void Pauses(unsigned count) {
    for (unsigned i = 0; i < count; ++i) Deselect();
  }
  void FramedWord(SpiWord word) {
    // Selects the chip, clocks the word out, then deselects: 3 + 5 + 3 = 11 bytes, which matches
    // kFramedWordSize.
    Append({kSetLowByte, kDataOutHigh, kLowDirection});
    // The length field is the byte count minus one, so 1 here moves two bytes out while two bytes
    // are clocked in.
    Append({kClockBytesOutInMsbFirst, kAnswerBytesPerWord - 1, 0x00, word.first, word.second});
    Deselect();
    block_.answerSize += kAnswerBytesPerWord;
  }

  CommandBlock Finish() { return std::move(block_); }

 private:
  void Append(std::initializer_list<std::uint8_t> bytes) {
    block_.bytes.insert(block_.bytes.end(), bytes);
  }

  const std::uint8_t deselectedLowPins_;
  CommandBlock block_;
};

bool HasHighSpeedClock(std::uint32_t deviceType) {
  return deviceType == d2xx::kType2232H || deviceType == d2xx::kType4232H;
}

// Block size of ReadBlock; std::bad_alloc when it exceeds what one driver write can carry.
std::size_t ReadBlockSize(std::size_t registerCount, unsigned passes, PassStart passStart,
                          unsigned pausesPerRead) {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  // Worked case: 2 registers, 3 passes, EveryPass and no pauses give perRead 22, perPass 2 × 22 +
  // 3 = 47, and size 3 × 47 + 11 + 3 = 155 bytes.
  const std::uint64_t perRead = 2 * kFramedWordSize + kPieceSize * std::uint64_t{pausesPerRead};
  const std::uint64_t perPass =
      registerCount * perRead + (passStart == PassStart::EveryPass ? kPieceSize : 0);
  // Both factors stay below 2^32 from here on, so their product cannot wrap.
  if (passes > 0 && perPass > kLimit) throw std::bad_alloc();
  const std::uint64_t size = passes * perPass + (passStart == PassStart::Once ? kPieceSize : 0) +
                             kFramedWordSize + kPieceSize;
  if (size > kLimit) throw std::bad_alloc();
  return static_cast<std::size_t>(size);
}

}  // namespace

CommandBlock SetupBlock(std::uint32_t deviceType, std::uint16_t clockDivisor,
                        std::uint8_t idleLowBits) {
  // Four pieces are reserved, for the high-speed set-up, divisor, deselect and end; the first is
  // left out on other device types.
  BlockBuilder builder(idleLowBits, 4 * kPieceSize);
  if (HasHighSpeedClock(deviceType)) builder.HighSpeedClockSetup();
  builder.ClockDivisor(clockDivisor);
  builder.Deselect();
  builder.End();
  return builder.Finish();
}

CommandBlock WriteBlock(std::uint8_t reg, std::uint32_t value, unsigned byteCount, std::uint8_t hwa,
                        std::uint8_t idleLowBits) {
  BlockBuilder builder(idleLowBits, 2 * kPieceSize + 2 * kFramedWordSize * byteCount);
  builder.Start();
  for (unsigned i = 0; i < byteCount; ++i) {
    // Register addresses wrap in 8 bits and value bytes go least significant first. With reg 0x10,
    // value 0x11223344 and two bytes, it sends address 0x10 with data 0x44, then address 0x11 with
    // data 0x33.
    const auto address = static_cast<std::uint8_t>(reg + i);
    const auto data = static_cast<std::uint8_t>(value >> (8 * i));
    builder.FramedWord(MakeWord(WordType::Address, hwa, address));
    builder.FramedWord(MakeWord(WordType::Data, hwa, data));
  }
  builder.End();
  return builder.Finish();
}

CommandBlock ReadBlock(std::span<const std::uint8_t> registers, unsigned passes,
                       PassStart passStart, std::uint8_t hwa, unsigned pausesPerRead,
                       std::uint8_t idleLowBits) {
  BlockBuilder builder(idleLowBits,
                       ReadBlockSize(registers.size(), passes, passStart, pausesPerRead));
  if (passStart == PassStart::Once) builder.Start();
  for (unsigned pass = 0; pass < passes; ++pass) {
    if (passStart == PassStart::EveryPass) builder.Start();
    for (const std::uint8_t reg : registers) {
      // With hwa 3 the RD0 word's first byte is 0xC0 | 0x10 | 0x03 = 0xD3; with kNoHardwareAddress
      // it is plain 0xC0.
      builder.FramedWord(MakeWord(WordType::Rd0, hwa, reg));
      builder.Pauses(pausesPerRead);
      builder.FramedWord(MakeWord(WordType::ReadContinue, hwa));
    }
  }
  // The closing empty word is what clocks in the high half of the last register's value.
  builder.FramedWord(MakeWord(WordType::Empty, hwa));
  builder.End();
  return builder.Finish();
}

const CommandBlock& ReadBlockCache::Block(std::span<const std::uint8_t> registers, unsigned passes,
                                          PassStart passStart, std::uint8_t hwa, unsigned pausesPerRead,
                                          std::uint8_t idleLowBits) {
  const Request& last = request_;
  // Registers are compared by content, so the same list held at another address still hits the
  // cache. The reference returned stays valid until a later call rebuilds the block.
  if (valid_ && std::ranges::equal(registers, last.registers) && passes == last.passes &&
      passStart == last.passStart && hwa == last.hwa && pausesPerRead == last.pausesPerRead &&
      idleLowBits == last.idleLowBits) {
    return block_;
  }
  // Cleared before the rebuild, so that a throw from ReadBlock or from copying the registers
  // leaves no block marked as matching.
  valid_ = false;
  block_ = ReadBlock(registers, passes, passStart, hwa, pausesPerRead, idleLowBits);
  request_.registers.assign(registers.begin(), registers.end());
  request_.passes = passes;
  request_.passStart = passStart;
  request_.hwa = hwa;
  request_.pausesPerRead = pausesPerRead;
  request_.idleLowBits = idleLowBits;
  valid_ = true;
  return block_;
}

CommandBlock SpiAccessBlock(std::uint16_t word, std::uint8_t idleLowBits) {
  BlockBuilder builder(idleLowBits, 2 * kPieceSize + kFramedWordSize);
  builder.Start();
  builder.FramedWord(
      {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF)});
  builder.End();
  return builder.Finish();
}

void DecodeRegisterValues(std::span<const std::uint8_t> answer, std::span<std::uint32_t> values) {
  // Bytes 0-1 answer the first RD0 word; register i's low half follows at 4i + 2, its high half
  // at 4i + 4 (the answer to the next RD0 word or to the closing empty word).
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Worked case: answer bytes 2 to 5 of 0x12 0x34 0x56 0x78 give register 0 the value
    // 0x56781234.
    const std::uint8_t* bytes = answer.data() + 4 * i;
    values[i] = std::uint32_t{bytes[4]} << 24 | std::uint32_t{bytes[5]} << 16 |
                std::uint32_t{bytes[2]} << 8 | bytes[3];
  }
}

std::uint16_t DecodeSpiAnswer(std::span<const std::uint8_t> answer) {
  // An answer of 0x12 0x34 gives 0x1234; bytes after the first two are ignored.
  return static_cast<std::uint16_t>(answer[0] << 8 | answer[1]);
}

}  // namespace mpsse

// Command blocks for the MPSSE engine of channel A and the decoding of the bytes the engine
// clocks in while a block runs. Pure functions: no bus, no lock.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vosklib/common/spi_word.h"

namespace mpsse {

// One block of engine commands, sent with a single write, and the number of bytes the engine
// clocks in while running it (two per framed SPI word).
struct CommandBlock {
  std::vector<std::uint8_t> bytes;
  std::uint32_t answerSize = 0;
};

// The set-up block sent after synchronisation: high-speed clock set-up on device types 6 and 7,
// clock divisor, low GPIO byte idle, high GPIO byte idle.
CommandBlock SetupBlock(std::uint32_t deviceType, std::uint16_t clockDivisor,
                        std::uint8_t idleLowBits);

// `byteCount` bytes of `value` to consecutive registers from `reg` (wrapping in 8 bits), least
// significant byte first, each as an address word and a data word.
CommandBlock WriteBlock(std::uint8_t reg, std::uint32_t value, unsigned byteCount, std::uint8_t hwa,
                        std::uint8_t idleLowBits);

// Where a read block puts its start pieces: once at the front, or at the front of every pass.
enum class PassStart { Once, EveryPass };

// Reads of `registers`, repeated `passes` times; per register an RD0 word, `pausesPerRead`
// pauses and a read-continue word; one empty word closes the block. With PassStart::EveryPass a
// block of no passes has no start piece at all. Throws std::bad_alloc when the block would not
// fit one driver write (32-bit size).
CommandBlock ReadBlock(std::span<const std::uint8_t> registers, unsigned passes,
                       PassStart passStart, std::uint8_t hwa, unsigned pausesPerRead,
                       std::uint8_t idleLowBits);

// The read block last asked for: the acquisition reads the same registers sample after sample,
// so the block is built once and kept until a read asks for another.
class ReadBlockCache {
 public:
  // ReadBlock(...) for these arguments; throws as ReadBlock does, keeping nothing then.
  const CommandBlock& Block(std::span<const std::uint8_t> registers, unsigned passes, PassStart passStart,
                            std::uint8_t hwa, unsigned pausesPerRead, std::uint8_t idleLowBits);

 private:
  struct Request {
    std::vector<std::uint8_t> registers;
    unsigned passes = 0;
    PassStart passStart = PassStart::Once;
    std::uint8_t hwa = 0;
    unsigned pausesPerRead = 0;
    std::uint8_t idleLowBits = 0;
  };

  Request request_;
  CommandBlock block_;
  bool valid_ = false;  // block_ is the one of request_
};

// One framed word, high byte first.
CommandBlock SpiAccessBlock(std::uint16_t word, std::uint8_t idleLowBits);

// The register values of a ReadBlock answer (4 × values.size() + 2 bytes), in block order. Each
// read-continue word brings a register's low half, the word after it the high half.
void DecodeRegisterValues(std::span<const std::uint8_t> answer, std::span<std::uint32_t> values);

// The chip's answer to a SpiAccessBlock, first byte high.
std::uint16_t DecodeSpiAnswer(std::span<const std::uint8_t> answer);

}  // namespace mpsse

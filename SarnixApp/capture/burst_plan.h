// How the fast capture cuts channel A's bus time into blocks, and where each pass of a block lies
// in that time.
//
// A block is one command write of the bridge: `passesPerBlock` passes over the sample registers,
// each pass opened by a start piece, every register an RD0 word, the pauses after it and a
// read-continue word; an empty word and the end piece close the block. The status word is read in
// a small block of its own after every block. At the SPI clock a framed word takes 16 clock
// periods between two GPIO commands; each GPIO command (select, deselect, pause, start and end
// piece) takes the MPSSE engine five cycles of its 60 MHz core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace capture {

struct BurstPlan {
  // A block's bus time aims at this: long enough that one round trip serves many passes, short
  // enough for a steady progress and little lost at a cancel.
  static constexpr double kTargetBlockSeconds = 4e-3;
  // What one command write of the bridge carries (its USB transfer size), and the bridge chip's
  // buffers: the commands still to run on the bus and the answers not yet sent to the host.
  static constexpr std::size_t kMaxBlockBytes = 65536;
  static constexpr std::size_t kAdapterBuffer = 4096;

  // The plan for a bridge chip of `deviceType` (d2xx type code) at `clockDivisor` with
  // `waitAfterRd0` pauses, reading `registersPerPass` registers.
  static BurstPlan For(std::uint32_t deviceType, std::uint16_t clockDivisor, std::uint8_t waitAfterRd0,
                       unsigned registersPerPass);

  double clockHz = 0.0;
  double passSeconds = 0.0;     // from one pass's start to the next
  unsigned passesPerBlock = 0;
  double blockSeconds = 0.0;    // a whole block, closing pieces included
  double statusSeconds = 0.0;   // the status word's block after it
  std::size_t blockBytes = 0;   // the block's command bytes
  // Bus time of the last commands of a block, those still in the adapter's buffer when the write
  // returns.
  double tailSeconds = 0.0;

  // Bus time from a block's start to the start of its pass `pass`.
  double PassOffset(unsigned pass) const;
  // From one block's start to the next one's, when the bus never idles.
  double CycleSeconds() const { return blockSeconds + statusSeconds; }
};

}  // namespace capture

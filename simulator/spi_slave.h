// The SPI slave interface of the chips: 16-bit words framed by the chip select, SPI mode 0,
// driven at the level of the pins so that the MPSSE engine and the bit-bang engine meet the chip
// exactly as the wires would.
//
// Word layout, first byte: bits 7-5 word type (100 address, 101 data, 110 RD0, 111 read-continue,
// 000 empty), bit 4 a hardware address follows in bits 3-0; second byte: register address or data.
// An RD0 word starts loading the 32-bit holding register; the next word is answered with its low
// half and the word after a read-continue word with its high half. The register arrives only
// `fetchSeconds` of bus time after the RD0 word ends: a word that starts before is answered from
// what the holding register held until then (all ones after power-up).
#pragma once

#include <cstdint>
#include <optional>

#include "simulator/chip_model.h"
#include "simulator/sim_clock.h"

namespace sim {

class SpiSlave {
 public:
  SpiSlave(ChipModel* chip, const BusClock& bus, double fetchSeconds)
      : chip_(chip), bus_(bus), fetchSeconds_(fetchSeconds) {}

  // Applies the master's pin levels (chip select high = idle) and returns the level of the
  // slave's data output. A released output reads high: the bus has a pull-up.
  bool Drive(bool chipSelectHigh, bool clock, bool dataFromMaster);
  bool DataOut() const { return dataOut_; }

  // A silent chip neither drives its data output nor takes any word.
  void SetSilent(bool silent) { silent_ = silent; }
  // With a clock above the chip's limit its output lags by one bit.
  void SetLate(bool late) { late_ = late; }

  // Power-up state: no word in progress, holding register never loaded, address latch cleared.
  void Reset();

 private:
  enum class Half { None, Low, High };

  void BeginWord();
  void EndWord();
  void ExecuteWord(std::uint16_t word);
  void PresentBit(int index);
  bool AnswerBit(int index) const;
  // The holding register as it is at the bus time now.
  std::uint32_t Holding();

  ChipModel* const chip_;
  const BusClock& bus_;
  const double fetchSeconds_;
  bool silent_ = false;
  bool late_ = false;

  bool chipSelectHigh_ = true;
  bool clock_ = false;
  bool dataOut_ = true;

  int bitsIn_ = 0;
  std::uint16_t shiftIn_ = 0;
  int bitsOut_ = 0;
  std::optional<std::uint16_t> answer_;  // shifted out during the current word
  Half owed_ = Half::None;               // half of the holding register owed to the next word
  std::optional<bool> lateBit_;          // bit waiting for the next rising edge (late output)
  std::uint32_t holding_ = 0xFFFFFFFF;
  std::optional<std::uint32_t> fetched_;  // on its way into the holding register
  double fetchedAt_ = 0.0;                // bus time it arrives
  std::uint8_t addressLatch_ = 0;
};

}  // namespace sim

// The fields of the configuration words of both chips. Every configuration page reads and
// writes them through these functions, so all pages agree on the bits. Decoding never fails;
// encoding replaces only the bits of the fields it owns (masked to their widths) and keeps every
// other bit of the current word. Field values are the indices of the value lists in
// chip_registers.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "SarnixApp/device/chip_registers.h"

namespace chip {

// An error field of the Taliq CFG1: an active bit (16 + k) and a store bit (24 + k).
enum class ErrorMode : std::uint8_t { None = 0, Active = 1, Store = 2 };

// Taliq CFG1 (0x0C). The variant decides what a field covers: on the KV-TalqM `Gain` and `Lpf`
// are absent (decoded as 0, their bits kept on encoding) and `Filter` spans bits 12 and 11; on
// the KV-Taliq `Filter` is bit 12 alone and bit 11 is kept. A chip type other than
// kChipKvTalqM is treated as the KV-Taliq.
struct TalqCfg1Fields {
  unsigned Irate = 0;    // 0..12
  unsigned Zsignal = 0;  // 0 "DISABLE", 1 "1 PULSE", 2 "4 PULSE"
  unsigned Mode = 0;     // 0..3
  unsigned Tpp = 0;      // 0..7
  unsigned Filter = 0;   // 0..3 on the KV-TalqM, 0..1 on the KV-Taliq
  unsigned TrgSlp = 0;   // 0 "FALL", 1 "RISE"
  unsigned Gain = 0;     // 0..3, KV-Taliq only
  ErrorMode EvLow = ErrorMode::None;
  ErrorMode EAdc = ErrorMode::None;
  ErrorMode EFast = ErrorMode::None;
  ErrorMode EAbz = ErrorMode::None;
  ErrorMode EGain = ErrorMode::None;
  ErrorMode EOff = ErrorMode::None;
  bool Hld = false;
  bool LedMode = false;
  bool Lpf = false;  // KV-Taliq only

  bool operator==(const TalqCfg1Fields&) const = default;
};

// Taliq CFG2 (0x10); bits 23-21 and 31 are not used.
struct TalqCfg2Fields {
  unsigned Timer = 0;    // 0..255
  unsigned Vt = 0;       // 0..3
  unsigned Sync = 0;     // 0..31
  bool Async = false;
  bool DisCtl = false;
  unsigned GainCtl = 0;  // 0..3
  unsigned OffsCtl = 0;  // 0..3
  int Phase = 0;         // -32..31, the pages set -20..20
  bool PhBer = false;    // range ±10° with 0.5° steps instead of ±5° with 0.25° steps

  bool operator==(const TalqCfg2Fields&) const = default;
};

// Morva CFG1 (0x0C); bits 11-0, 22-20 and 30 are not used.
struct MorvaCfg1Fields {
  unsigned Gain = 0;  // 0..13 named, 14 and 15 unnamed
  bool SInv = false;
  bool CInv = false;
  bool RInv = false;
  bool DisPgc = false;
  bool CompensationOff = false;  // temperature compensation deactivated
  unsigned Mult = 1;             // 1..64, stored as Mult - 1
  // Only decoded: the calibration start/stop toggles it (CalRunToggleByte), never the encoder.
  bool CalRun = false;

  bool operator==(const MorvaCfg1Fields&) const = default;
};

// Morva CFG2 (0x10; bits 15-0 and 31-21 not used) and register 0x1C.
struct MorvaCfg2Fields {
  bool DisCtl = false;
  unsigned GainCtl = 0;  // 0..3
  unsigned OffsCtl = 0;  // 0..3
  int RefpOffs = 0;      // 16-bit two's complement, register 0x1C bits 15-0
  int PhCorr = 0;        // 16-bit two's complement, register 0x1C bits 31-16

  bool operator==(const MorvaCfg2Fields&) const = default;
};

struct MorvaCfg2Words {
  std::uint32_t Cfg2;
  std::uint32_t Reg1C;

  bool operator==(const MorvaCfg2Words&) const = default;
};

TalqCfg1Fields DecodeTalqCfg1(std::uint32_t cfg1, ChipType chipType);
std::uint32_t EncodeTalqCfg1(const TalqCfg1Fields& fields, std::uint32_t currentCfg1,
                             ChipType chipType);

TalqCfg2Fields DecodeTalqCfg2(std::uint32_t cfg2);
std::uint32_t EncodeTalqCfg2(const TalqCfg2Fields& fields, std::uint32_t currentCfg2);

MorvaCfg1Fields DecodeMorvaCfg1(std::uint32_t cfg1);
std::uint32_t EncodeMorvaCfg1(const MorvaCfg1Fields& fields, std::uint32_t currentCfg1);

MorvaCfg2Fields DecodeMorvaCfg2(std::uint32_t cfg2, std::uint32_t reg1C);
// Register 0x1C consists of the two fields alone, so only CFG2 has bits to keep.
MorvaCfg2Words EncodeMorvaCfg2(const MorvaCfg2Fields& fields, std::uint32_t currentCfg2);

// Phase correction in degrees, as the pages show it ("%.2f").
double TalqPhaseDegrees(int phase, bool phBer);
double MorvaPhaseDegrees(int phCorr);

// Starting or stopping the Morva calibration writes this byte to CFG1's top byte (0x0F): bits
// 31-24 of the CFG1 word just read with CALRUN inverted, so MULT is rewritten unchanged.
inline constexpr std::uint8_t kCalRunToggleAddress = reg::kCfg1 + 3;
std::uint8_t CalRunToggleByte(std::uint32_t cfg1);
// The same byte with CALRUN set to `run` instead of inverted: a stale view of the chip cannot
// start a calibration it meant to stop.
std::uint8_t CalRunByte(std::uint32_t cfg1, bool run);
// A document's CFG1 as written to the chip: CALRUN is the chip's own state (`chipCfg1`), so a
// register write never starts or stops a calibration.
std::uint32_t WithChipCalRun(std::uint32_t documentCfg1, std::uint32_t chipCfg1);

// A field of a configuration word by the name the pages show and the bits it owns (an error
// field of the Taliq CFG1 owns its active and its store bit).
struct NamedField {
  std::string_view Name;
  std::uint32_t Mask;
};
// The named fields of configuration word `word` of the image, as the chip and its variant have
// them; bits that no field owns are not used.
std::span<const NamedField> ConfigWordFields(Chip chip, ChipType chipType, std::size_t word);

}  // namespace chip

// The register file of the Taliq chip (channel A) and the Morva module (channel B) as data: the
// register table of the register page, the Morva extras, status bits and chip identification,
// commands, the configuration image, the EEPROM access and the value lists the pages show.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace chip {

// Which of the two chips a per-chip name belongs to (channel 0 Taliq, channel 1 Morva).
enum class Chip { Taliq, Morva };

// The identified chip type as the application keeps it per channel.
enum ChipType : std::uint8_t {
  kChipUnknown = 0,
  kChipKvTaliq = 1,
  kChipKvTalqM = 2,
};

// "KV-Taliq", "KV-TalqM", or an empty text for an unidentified chip.
std::string_view ChipTypeName(ChipType type);
// What answers on a channel, for reports: the Taliq variant on channel 0, "Morva module" on
// channel 1 (its identification only tells that it answers), "unknown" where nothing does.
std::string_view ChannelChipName(int channel, int chipType);

// A field of a register word: `Width` bits starting at bit `Shift`.
struct BitField {
  unsigned Shift;
  unsigned Width;

  constexpr std::uint32_t Mask() const {
    return static_cast<std::uint32_t>(((std::uint64_t{1} << Width) - 1) << Shift);
  }
  constexpr std::uint32_t Get(std::uint32_t word) const { return (word & Mask()) >> Shift; }
  // The field read as a two's-complement number of its width.
  constexpr std::int32_t GetSigned(std::uint32_t word) const {
    const std::int64_t value = Get(word);
    const std::int64_t signBit = std::int64_t{1} << (Width - 1);
    return static_cast<std::int32_t>(value >= signBit ? value - 2 * signBit : value);
  }
  // `word` with the field replaced by `value`, masked to the field's width.
  constexpr std::uint32_t Set(std::uint32_t word, std::uint32_t value) const {
    return (word & ~Mask()) | ((value << Shift) & Mask());
  }
};

// ---------------------------------------------------------------------------------------------
// Register addresses (byte addresses; 32-bit registers sit at multiples of 4).

namespace reg {
inline constexpr std::uint8_t kMval = 0x00;
inline constexpr std::uint8_t kCnt = 0x04;
inline constexpr std::uint8_t kStat = 0x08;
inline constexpr std::uint8_t kIdRev = 0x0A;
inline constexpr std::uint8_t kCmd = 0x0B;
inline constexpr std::uint8_t kCfg1 = 0x0C;
inline constexpr std::uint8_t kCfg2 = 0x10;
inline constexpr std::uint8_t kCntrlG = 0x14;
inline constexpr std::uint8_t kCntrlO = 0x18;
inline constexpr std::uint8_t kRsv = 0x1C;  // Taliq PHASE/RSV; Morva REFP_OFFS and PH_CORR
inline constexpr std::uint8_t kEeprom = 0x20;
inline constexpr std::uint8_t kEepDat = 0x20;
inline constexpr std::uint8_t kEepStat = 0x21;  // read side of byte 0x21
inline constexpr std::uint8_t kEepAdr = 0x21;   // write side of byte 0x21
inline constexpr std::uint8_t kEepOpc = 0x22;
inline constexpr std::uint8_t kAdc = 0x24;
inline constexpr std::uint8_t kCadc = 0x28;
inline constexpr std::uint8_t kVel1 = 0x2C;
inline constexpr std::uint8_t kVel2 = 0x30;

// Morva module only.
inline constexpr std::uint8_t kAppVer = 0x40;   // bytes 3, 2, 1, 0: the four version parts
inline constexpr std::uint8_t kBootVer = 0x44;  // same coding
inline constexpr std::uint8_t kSerial = 0x48;
inline constexpr std::uint8_t kTemp = 0x4C;
inline constexpr std::uint8_t kTempMax = 0x4E;  // 16-bit write
inline constexpr std::uint8_t kCalStat = 0x54;
inline constexpr std::uint8_t kEeStore = 0x62;  // 8-bit write
}  // namespace reg

// Fields of the registers the program decodes.
inline constexpr BitField kCntrlGCos{0, 11};
inline constexpr BitField kCntrlGSin{16, 11};
inline constexpr BitField kCntrlOCos{0, 13};  // two's complement
inline constexpr BitField kCntrlOSin{16, 13};  // two's complement
inline constexpr BitField kAdcCos{0, 16};
inline constexpr BitField kAdcSin{16, 16};
inline constexpr BitField kVel2Phase{0, 16};   // two's complement
inline constexpr BitField kVel2Vector{16, 16};  // two's complement
inline constexpr BitField kTempCurrent{0, 16};  // °C, two's complement
inline constexpr BitField kTempHighest{16, 16};  // °C, two's complement

inline constexpr std::uint16_t kTempMaxReset = 0xFFFF;  // written to TEMPMAX
inline constexpr std::uint32_t kCalStatReady = 1u << 31;  // calibration data may be stored
inline constexpr std::uint32_t kCalStatErrors = 0x07000000;  // bits 24-26, any set is an error
inline constexpr std::uint8_t kEeStoreCalibration = 1;  // written to EESTORE

// ---------------------------------------------------------------------------------------------
// The register table of the register page; the row index is the position in the table.

struct RegisterInfo {
  std::optional<std::uint8_t> Address;  // none for the user's own address (`Custom`)
  std::string_view Name;
  std::uint8_t Width;  // 8, 16 or 32
  bool Readable;
  bool Writable;
  std::uint32_t Maximum;
};

inline constexpr std::array<RegisterInfo, 20> kRegisterTable = {{
    {reg::kMval, "MVAL", 32, true, false, 0xFFFFFFFF},
    {reg::kCnt, "CNT", 32, true, false, 0xFFFFFFFF},
    {reg::kStat, "STAT", 16, true, false, 0xFFFF},
    {reg::kIdRev, "ID/REV", 8, true, false, 0xFF},
    {reg::kCmd, "CMD", 8, false, true, 0xFF},
    {reg::kCfg1, "CFG1", 32, true, true, 0xFFFFFFFF},
    {reg::kCfg2, "CFG2", 32, true, true, 0xFFFFFFFF},
    {reg::kCntrlG, "CNTRLG", 32, true, true, 0xFFFFFFFF},
    {reg::kCntrlO, "CNTRLO", 32, true, true, 0xFFFFFFFF},
    {reg::kRsv, "RSV", 16, true, true, 0xFFFF},
    {reg::kEeprom, "EEPROM", 32, true, true, 0xFFFFFFFF},
    {reg::kEepDat, "EEPDAT", 8, true, true, 0xFF},
    {reg::kEepStat, "EEPSTAT", 8, true, false, 0xFF},
    {reg::kEepAdr, "EEPADR", 8, false, true, 0xFF},
    {reg::kEepOpc, "EEPOPC", 8, false, true, 0xFF},
    {reg::kAdc, "ADC", 32, true, false, 0xFFFFFFFF},
    {reg::kCadc, "CADC", 32, true, false, 0xFFFFFFFF},
    {reg::kVel1, "Vel1", 32, true, false, 0xFFFFFFFF},
    {reg::kVel2, "Vel2", 32, true, false, 0xFFFFFFFF},
    {std::nullopt, "Custom", 32, true, true, 0xFFFFFFFF},  // width chosen as 8, 16 or 32
}};

// The register of the table named `name` ignoring case, e.g. "stat"; never the user's own `Custom`.
std::optional<RegisterInfo> FindRegister(std::string_view name);

// Every read returns the 32-bit word at a multiple of 4; a byte or 16-bit register lies inside it.
constexpr std::uint8_t AlignedAddress(std::uint8_t address) {
  return static_cast<std::uint8_t>(address & ~3u);
}

// The register at `address` of `widthBits` (8, 16 or 32) taken out of the word read at
// AlignedAddress(address).
constexpr std::uint32_t ExtractRegister(std::uint32_t alignedWord, std::uint8_t address,
                                        unsigned widthBits) {
  return BitField{8 * (address % 4u), widthBits}.Get(alignedWord);
}

// ---------------------------------------------------------------------------------------------
// The status word (read at 0x08): STAT in bits 15-0, ID/REV in bits 23-16.

inline constexpr BitField kStatBits{0, 16};
inline constexpr BitField kIdRevBits{16, 8};
inline constexpr BitField kChipIdBits{20, 4};
inline constexpr std::uint32_t kChipIdTaliq = 9;
inline constexpr std::uint32_t kChipIdTalqM = 6;

// Chip type from the status word: identification 9 is the KV-Taliq, 6 the KV-TalqM, anything
// else unknown. The same rule serves both channels.
ChipType ChipTypeFromStatusWord(std::uint32_t statusWord);

// STAT bits; a set error bit means the error is present, a set trigger or reference bit that the
// event happened. Where the chips differ the Taliq name comes first.
namespace status {
inline constexpr std::uint16_t kEvLow = 1u << 0;
inline constexpr std::uint16_t kEcAdc = 1u << 1;
inline constexpr std::uint16_t kEsAdc = 1u << 2;
inline constexpr std::uint16_t kEFast = 1u << 3;
inline constexpr std::uint16_t kEAbz = 1u << 4;    // Taliq
inline constexpr std::uint16_t kEAdOvr = 1u << 4;  // Morva
inline constexpr std::uint16_t kEcGain = 1u << 5;
inline constexpr std::uint16_t kEsGain = 1u << 6;
inline constexpr std::uint16_t kEcOff = 1u << 7;
inline constexpr std::uint16_t kEsOff = 1u << 8;
inline constexpr std::uint16_t kTrgPin = 1u << 9;   // Taliq
inline constexpr std::uint16_t kEPgaL = 1u << 9;    // Morva
inline constexpr std::uint16_t kTrgTim = 1u << 10;  // Taliq
inline constexpr std::uint16_t kEPgaH = 1u << 10;   // Morva
inline constexpr std::uint16_t kTrgOvl = 1u << 11;  // Taliq only
inline constexpr std::uint16_t kZStat = 1u << 12;
}  // namespace status

struct StatusBitInfo {
  std::uint16_t Mask;
  std::string_view TaliqName;
  std::string_view MorvaName;  // empty where the Morva module has no such bit
};

inline constexpr std::array<StatusBitInfo, 13> kStatusBits = {{
    {status::kEvLow, "EVLOW", "EVLOW"},
    {status::kEcAdc, "ECADC", "ECADC"},
    {status::kEsAdc, "ESADC", "ESADC"},
    {status::kEFast, "EFAST", "EFAST"},
    {status::kEAbz, "EABZ", "EADOVR"},
    {status::kEcGain, "ECGAIN", "ECGAIN"},
    {status::kEsGain, "ESGAIN", "ESGAIN"},
    {status::kEcOff, "ECOFF", "ECOFF"},
    {status::kEsOff, "ESOFF", "ESOFF"},
    {status::kTrgPin, "TRGPIN", "EPGAL"},
    {status::kTrgTim, "TRGTIM", "EPGAH"},
    {status::kTrgOvl, "TRGOVL", ""},
    {status::kZStat, "ZSTAT", "ZSTAT"},
}};

// ---------------------------------------------------------------------------------------------
// Commands: one 8-bit write of the code to CMD.

inline constexpr std::uint8_t kCmdResCnt = 0x01;
inline constexpr std::uint8_t kCmdResCtl = 0x02;
inline constexpr std::uint8_t kCmdClrZ = 0x04;
inline constexpr std::uint8_t kCmdRCfg = 0x08;
inline constexpr std::uint8_t kCmdSetHwa = 0x20;  // Taliq only

struct CommandInfo {
  std::uint8_t Code;
  std::string_view Name;
  std::string_view Label;  // the menu text, empty for the register-page-only commands
  bool TaliqOnly;
};

inline constexpr std::array<CommandInfo, 5> kCommands = {{
    {kCmdResCnt, "RESCNT", "Reset count value", false},
    {kCmdResCtl, "RESCTL", "Reset controller", false},
    {kCmdClrZ, "CLRZ", "Clear reference-point", false},
    {kCmdRCfg, "RCFG", "", false},
    {kCmdSetHwa, "SETHWA", "", true},
}};

// The command whose name matches `name` ignoring case, e.g. "clrz".
std::optional<CommandInfo> FindCommand(std::string_view name);

// ---------------------------------------------------------------------------------------------
// The configuration image: registers 0x0C to 0x1F as five little-endian words in register order.
// The same 20 bytes are kept by the document and stored at EEPROM bytes 0x0C-0x1F.

inline constexpr std::array<std::uint8_t, 5> kConfigRegisters = {reg::kCfg1, reg::kCfg2,
                                                                  reg::kCntrlG, reg::kCntrlO,
                                                                  reg::kRsv};

struct ChipConfigImage {
  static constexpr std::size_t kSize = 20;
  static constexpr std::size_t kWordCount = 5;  // word i is register kConfigRegisters[i]
  static constexpr std::size_t kHalfCount = 10;  // half i sits at byte offset 2 i

  std::array<std::uint8_t, kSize> Bytes{};

  static constexpr ChipConfigImage FromWords(std::uint32_t cfg1, std::uint32_t cfg2,
                                             std::uint32_t cntrlG, std::uint32_t cntrlO,
                                             std::uint32_t reg1C) {
    ChipConfigImage image;
    const std::array<std::uint32_t, kWordCount> words = {cfg1, cfg2, cntrlG, cntrlO, reg1C};
    for (std::size_t i = 0; i < kWordCount; ++i) image.SetWord(i, words[i]);
    return image;
  }

  // Index preconditions: word < kWordCount, half < kHalfCount.
  constexpr std::uint32_t Word(std::size_t index) const { return Load(4 * index, 4); }
  constexpr void SetWord(std::size_t index, std::uint32_t value) { Store(4 * index, 4, value); }
  constexpr std::uint16_t Half(std::size_t index) const {
    return static_cast<std::uint16_t>(Load(2 * index, 2));
  }
  constexpr void SetHalf(std::size_t index, std::uint16_t value) { Store(2 * index, 2, value); }

  bool operator==(const ChipConfigImage&) const = default;

 private:
  constexpr std::uint32_t Load(std::size_t offset, std::size_t count) const {
    std::uint32_t value = 0;
    for (std::size_t k = count; k-- > 0;) value = (value << 8) | Bytes[offset + k];
    return value;
  }
  constexpr void Store(std::size_t offset, std::size_t count, std::uint32_t value) {
    for (std::size_t k = 0; k < count; ++k) {
      Bytes[offset + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
  }
};
static_assert(sizeof(ChipConfigImage) == ChipConfigImage::kSize);

// Word indices of the image.
inline constexpr std::size_t kImageCfg1 = 0;
inline constexpr std::size_t kImageCfg2 = 1;
inline constexpr std::size_t kImageCntrlG = 2;
inline constexpr std::size_t kImageCntrlO = 3;
inline constexpr std::size_t kImageReg1C = 4;

// The name the expert page of `chip` shows for half `index`; empty for the Taliq's unnamed
// last half (carried along but never shown) and for an index outside the image.
std::string_view ImageHalfName(Chip chip, std::size_t index);

// ---------------------------------------------------------------------------------------------
// Values of a new document.

struct CfgPreset {
  std::uint32_t Cfg1;
  std::uint32_t Cfg2;
};

namespace defaults {
inline constexpr std::uint8_t kTalqEepId = 0x99;
inline constexpr std::uint8_t kMorvaEepId = 0x99;
inline constexpr ChipConfigImage kTalqConfig =
    ChipConfigImage::FromWords(0x3F771048, 0x00000000, 0x04000400, 0x00000000, 0x00000000);
inline constexpr ChipConfigImage kMorvaConfig =
    ChipConfigImage::FromWords(0x00000000, 0x00000000, 0x04000400, 0x00000000, 0x00000000);
inline constexpr std::array<CfgPreset, 3> kCfgPresets = {{
    {0x3F771048, 0x00001000},
    {0x1008003F, 0x00001000},
    {0x3F771048, 0x00001100},
}};
}  // namespace defaults

// ---------------------------------------------------------------------------------------------
// EEPROM access through the word at 0x20: EEPDAT in byte 0x20, EEPADR (write) / EEPSTAT (read)
// in byte 0x21, EEPOPC in byte 0x22. EEPSTAT is never consulted; fixed waits stand in for it.

namespace eeprom {
inline constexpr std::uint8_t kOpRead = 0x08;
inline constexpr std::uint8_t kOpWrite = 0x04;
inline constexpr std::uint8_t kOpBeginWrites = 0x03;  // before a series of byte writes
inline constexpr std::uint8_t kOpEndWrites = 0x00;    // after it, also after a failed write

inline constexpr auto kReadWait = std::chrono::milliseconds(10);   // after each read command
inline constexpr auto kWriteWait = std::chrono::milliseconds(20);  // after each byte write

// Layout as the program uses it.
inline constexpr std::uint8_t kIdAddress = 0x00;
inline constexpr std::uint8_t kIdProgrammed = 0x99;  // programming always writes this value
inline constexpr std::uint8_t kImageAddress = 0x0C;  // image byte k at EEPROM byte 0x0C + k

// The access word that makes the EEPROM run `opcode` on byte `address` with data `data`;
// byte 0x23 stays 0.
constexpr std::uint32_t AccessWord(std::uint8_t opcode, std::uint8_t address,
                                   std::uint8_t data = 0) {
  return (std::uint32_t{opcode} << 16) | (std::uint32_t{address} << 8) | data;
}

// Programming writes the image in these pieces after the marker byte, each its own write
// series: the eight halves of the first four words, then the last word whole.
struct ImageChunk {
  std::uint8_t Offset;  // image byte offset; the EEPROM address is kImageAddress + Offset
  std::uint8_t Count;
};
inline constexpr std::array<ImageChunk, 9> kProgramChunks = {{
    {0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 2}, {16, 4},
}};
}  // namespace eeprom

// ---------------------------------------------------------------------------------------------
// Value lists of the configuration fields: the value index is the position in the list. The
// expert pages show the plain lists, the sensor pages the `...SensorNames` lists.

// Taliq CFG1 IRATE; codes 13-15 have no entry and decode as index 2.
inline constexpr std::array<std::string_view, 13> kIrateNames = {
    "2000", "1600", "1000", "800", "500", "400", "200", "100", "2048", "1024", "512", "256", "128"};
inline constexpr std::array<std::string_view, 3> kZsignalNames = {"DISABLE", "1 PULSE", "4 PULSE"};
// String ids 332-334.
inline constexpr std::array<std::string_view, 3> kZsignalSensorNames = {
    "deactivated", "1 Increment", "4 Incremente"};
inline constexpr std::array<std::string_view, 4> kModeNames = {"ABZ", "DSP", "ADJUST1", "ADJUST2"};
// String ids 328-331.
inline constexpr std::array<std::string_view, 4> kModeSensorNames = {
    "Standard", "Controller / DSP", "Sensor adjust. 1", "Sensor adjust. 2"};
inline constexpr std::array<std::string_view, 8> kTppNames = {"1",  "2",  "4",  "8",
                                                              "16", "32", "64", "128"};
// All four on the KV-TalqM, the first two on the KV-Taliq.
inline constexpr std::array<std::string_view, 4> kFilterNames = {"NONE", "HYSTERESIS", "GLITCH",
                                                                 "BOTH"};
// String ids 335-338; the same split by variant.
inline constexpr std::array<std::string_view, 4> kFilterSensorNames = {"none", "Hysteresis",
                                                                       "Glitch filter", "both"};
inline constexpr std::array<std::string_view, 2> kTrgSlpNames = {"FALL", "RISE"};
// KV-Taliq only.
inline constexpr std::array<std::string_view, 4> kTalqGainNames = {"     1 V", " 500 mV", " 250 mV",
                                                                   " 80 mV"};
inline constexpr std::array<std::string_view, 4> kTalqGainSensorNames = {
    "     1 Vpp", " 500 mVpp", " 250 mVpp", " 80 mVpp"};
// The six error fields of the Taliq CFG1.
inline constexpr std::array<std::string_view, 3> kErrorModeNames = {"NONE", "ACTIVE", "STORE"};
// Taliq CFG2 VT.
inline constexpr std::array<std::string_view, 4> kVtNames = {"32", "512", "8192", "32768"};
// GAINCTL and OFFSCTL of both chips.
inline constexpr std::array<std::string_view, 4> kControllerSpeedNames = {"very slow", "slow",
                                                                          "fast", "very fast"};
// Morva CFG1 GAIN; codes 14 and 15 have no entry, so the pages show no selection for them.
inline constexpr std::array<std::string_view, 14> kMorvaGainNames = {
    "1", "2", "3", "4", "6", "8", "12", "16", "24", "32", "48", "64", "96", "128"};

}  // namespace chip

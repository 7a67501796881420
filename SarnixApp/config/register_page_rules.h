// The rules of the maker's register page without its widgets: which rows of the register table
// the list shows and under which name, the address, width and limit of a read or write, the
// transfers themselves, what is enabled when, and the prepared CFG1/CFG2 pairs.
#pragma once

#include <QString>

#include <cstdint>

#include "SarnixApp/config/sensor_page_rules.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/device/talq_modell.h"

inline constexpr std::size_t kRegisterRowReg1C = 9;  // PHASE on the KV-TalqM, RSV otherwise
inline constexpr std::size_t kRegisterRowCustom = chip::kRegisterTable.size() - 1;

// Register 0x1C is listed on the KV-TalqM (as "PHASE") and, on other chips, only in maker mode
// (as "RSV"); every other row always.
bool RegisterRowListed(std::size_t row, int chipType, bool makerMode);
QString RegisterRowName(std::size_t row, int chipType);
// "0x0C", or "  ---" for the user's own address.
QString RegisterRowAddressText(std::size_t row);

// What a read or write of the selected row reaches.
struct RegisterTarget {
  std::uint8_t Address;
  unsigned Width;          // 8, 16 or 32
  std::uint32_t Maximum;   // the data field's limit
};
// The row's own address and width; the `Custom` row takes the typed address and chosen width.
RegisterTarget TargetOf(std::size_t row, std::uint8_t customAddress, unsigned customWidth);
// Hexadecimal digits of a width.
inline int DataDigits(unsigned width) { return static_cast<int>(width / 4); }

// A byte or 16-bit register is read as the word at its address rounded down to a multiple of 4.
d2xx::Status ReadRegisterValue(CTalqModell& model, int channel, const RegisterTarget& target, std::uint32_t& value);
d2xx::Status WriteRegisterValue(CTalqModell& model, int channel, const RegisterTarget& target, std::uint32_t value);
// One 8-bit write of the command code to CMD, with the model's current hardware address.
d2xx::Status IssueCommand(CTalqModell& model, int channel, std::uint8_t code);
// CFG1, and only when that worked CFG2. On the Morva module CFG1 keeps the chip's own CALRUN,
// so a prepared pair neither starts nor stops a calibration.
d2xx::Status WritePreset(CTalqModell& model, int channel, const chip::CfgPreset& preset);

// Reads and the chip commands reach any open channel, so a chip that fails to identify can still
// be examined and reset; writes of register contents need an identified chip.
struct RegisterPageEnabling {
  bool SetHwa;           // channel 0 selected and open
  bool Commands;         // RCFG, CLRZ, RESCTL, RESCNT on an open channel
  bool Presets;          // the prepared pair writes: an identified chip
  bool AddressAndWidth;  // only for the user's own address
  bool Write;            // an identified chip and a writable row
  bool Read;             // an open channel
};
// `selected` is the selected channel as the page sees it, nothing running on it.
RegisterPageEnabling RegisterEnabling(int channel, const ChipAccess& selected, std::size_t row);

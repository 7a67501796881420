/*
 * Implements the register page's rules without its widgets: which register-table rows are listed
 * and under what name, how a row becomes an address, width and limit, the transfers for reads,
 * writes, commands and prepared pairs, and the enabling derived from the selected channel. Each
 * transfer takes the model and channel as arguments and returns the model's status, so the page
 * can run it on the channel and report that status.
 */
#include "SarnixApp/config/register_page_rules.h"

#include "SarnixApp/device/field_codecs.h"

bool RegisterRowListed(std::size_t row, int chipType, bool makerMode) {
  // Only the 0x1C row is ever hidden. For example, another chip type outside maker mode gives
  // false for row 9, and any other row gives true.
  return row != kRegisterRowReg1C || chipType == chip::kChipKvTalqM || makerMode;
}

QString RegisterRowName(std::size_t row, int chipType) {
  if (row == kRegisterRowReg1C && chipType == chip::kChipKvTalqM) return QStringLiteral("PHASE");
  const std::string_view name = chip::kRegisterTable.at(row).Name;
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString RegisterRowAddressText(std::size_t row) {
  const auto& address = chip::kRegisterTable.at(row).Address;
  return address ? QString::asprintf("0x%02X", *address) : QStringLiteral("  ---");
}

RegisterTarget TargetOf(std::size_t row, std::uint8_t customAddress, unsigned customWidth) {
  const chip::RegisterInfo& info = chip::kRegisterTable.at(row);
  if (info.Address) return {*info.Address, info.Width, info.Maximum};
  // Any width other than 8 or 16, including 0, falls back to 32, whose limit is written out
  // because 1u << 32 is undefined; 16 gives (1u << 16) - 1 = 0xFFFF.
  const unsigned width = customWidth == 8 || customWidth == 16 ? customWidth : 32;
  return {customAddress, width, width == 32 ? 0xFFFFFFFFu : (1u << width) - 1};
}

d2xx::Status ReadRegisterValue(CTalqModell& model, int channel, const RegisterTarget& target, std::uint32_t& value) {
  std::uint32_t word = 0;
  const d2xx::Status status = model.ReadRegister32(channel, chip::AlignedAddress(target.Address), word);
  // On failure `value` is left as the caller had it; on success the field of the target's width at
  // its address is taken out of the aligned word.
  if (status == d2xx::kOk) value = chip::ExtractRegister(word, target.Address, target.Width);
  return status;
}

d2xx::Status WriteRegisterValue(CTalqModell& model, int channel, const RegisterTarget& target, std::uint32_t value) {
  switch (target.Width) {
    case 8: return model.WriteRegister8(channel, target.Address, static_cast<std::uint8_t>(value));
    case 16: return model.WriteRegister16(channel, target.Address, static_cast<std::uint16_t>(value));
    // Widths from TargetOf are 8, 16 or 32; any other value also writes 32 bits.
    default: return model.WriteRegister32(channel, target.Address, value);
  }
}

d2xx::Status IssueCommand(CTalqModell& model, int channel, std::uint8_t code) {
  return model.WriteRegister8(channel, chip::reg::kCmd, code);
}

d2xx::Status WritePreset(CTalqModell& model, int channel, const chip::CfgPreset& preset) {
  std::uint32_t cfg1 = preset.Cfg1;
  // Only channel 1 reads CFG1 first; if that read fails, neither register is written.
  if (channel == 1) {
    std::uint32_t onChip = 0;
    const d2xx::Status status = model.ReadRegister32(channel, chip::reg::kCfg1, onChip);
    if (status != d2xx::kOk) return status;
    cfg1 = chip::WithChipCalRun(cfg1, onChip);
  }
  const d2xx::Status status = model.WriteRegister32(channel, chip::reg::kCfg1, cfg1);
  if (status != d2xx::kOk) return status;
  return model.WriteRegister32(channel, chip::reg::kCfg2, preset.Cfg2);
}

RegisterPageEnabling RegisterEnabling(int channel, const ChipAccess& selected, std::size_t row) {
  const bool free = selected.Free();
  const bool reachable = selected.Reachable();
  const bool custom = row == kRegisterRowCustom;
  const bool writable = row < chip::kRegisterTable.size() && chip::kRegisterTable[row].Writable;
  // The values follow RegisterPageEnabling's field order. A row beyond the table counts as not
  // writable, so Write stays off.
  return {reachable && channel == 0, reachable, free, custom, free && writable, reachable};
}

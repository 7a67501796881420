/*
 * Turns chip types and adapter names into the texts of the status bar and the about box.
 */
#include "SarnixApp/device/device_texts.h"

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/res/string_table.h"

QString ChipText(int chipType) {
  const std::string_view name = chip::ChipTypeName(static_cast<chip::ChipType>(chipType));
  // A chip type without a name shows the unknown-chip text.
  return name.empty() ? StringTableText(ids::kChipUnknown) : QString::fromLatin1(name.data(), name.size());
}

QString ChannelChipText(int channel, int chipType) {
  if (channel == 0) return ChipText(chipType);
  // Any channel other than 0 shows only whether a chip answered, not which type it is.
  return StringTableText(chipType != chip::kChipUnknown ? ids::kMorvaModule : ids::kChipUnknown);
}

QString DeviceStatusText(const QString& adapterName, const QString& chipText) {
  return QStringLiteral("USB: %1  IC: %2").arg(adapterName, chipText);
}

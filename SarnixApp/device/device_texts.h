// Texts that describe the connected device in the status bar and the about box.
#pragma once

#include <QString>

// "KV-Taliq", "KV-TalqM", or "Unknown" for any other chip type.
QString ChipText(int chipType);
// The chip a channel has: on channel A as ChipText, on channel B the Morva module once it answered
// its identification, else "Unknown".
QString ChannelChipText(int channel, int chipType);

// The device pane of the status bar: "USB: %s  IC: %s" with the adapter's name and the chip text.
QString DeviceStatusText(const QString& adapterName, const QString& chipText);

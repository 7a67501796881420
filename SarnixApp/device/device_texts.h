// Texts that describe the connected device in the status bar and the about box.
#pragma once

#include <QString>

// "KV-Taliq", "KV-TalqM", or "Unknown" for any other chip type.
QString ChipText(int chipType);

// The device pane of the status bar: "USB: %s  IC: %s" with the adapter's name and the chip text.
QString DeviceStatusText(const QString& adapterName, const QString& chipText);

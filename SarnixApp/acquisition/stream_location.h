// Where the stream ring files lie. A folder the user chose is used as it is; by default each
// adapter records into a folder private to the user and to that adapter, so that two monitors on
// one machine, one per adapter, never meet in a file and nobody else can plant one there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The default folder for the adapter with common serial `adapterSerial`, not created yet:
// $XDG_RUNTIME_DIR/sarnix-monitor/SERIAL, or, without a runtime folder, the temporary folder's
// sarnix-monitor-UID/SERIAL. A serial is reduced to characters safe in a file name; without an
// open adapter the last part is "no-adapter".
std::filesystem::path PrivateStreamDirectory(std::string_view adapterSerial);

// The folder to record into: `chosen` when it names an existing folder, otherwise the private
// folder, made (mode 0700) as far as it is missing. False, with `error` saying why, when the
// private folder cannot be made or is not private to the user (a link, another user's folder, or
// one that others may enter).
bool ResolveStreamDirectory(std::string_view chosen, std::string_view adapterSerial,
                            std::filesystem::path& directory, std::string& error);

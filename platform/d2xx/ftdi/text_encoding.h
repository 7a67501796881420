// The text fields of the device-information record hold one byte per character, in Latin-1 (the
// Windows code page of the vendor driver's records agrees with it on every letter the adapters
// use, the non-breaking space among them). USB strings come as UTF-16, the kernel's copies in
// sysfs as UTF-8; characters beyond Latin-1 become '?'.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace d2xx::ftdi {

std::string Latin1FromUtf16(std::span<const char16_t> text);
std::string Latin1FromUtf8(std::string_view text);

}  // namespace d2xx::ftdi

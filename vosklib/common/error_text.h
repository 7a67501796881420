// Status codes both bridges share, and the turning of a status code into its text.
#pragma once

#include <cstdint>
#include <span>

#include "platform/d2xx/d2xx.h"

namespace bridge {

inline constexpr d2xx::Status kErrorCreatingList = 192;
inline constexpr d2xx::Status kDeviceAlreadyOpen = 193;
inline constexpr d2xx::Status kDeviceNotFound = 194;
inline constexpr d2xx::Status kNoDeviceOpen = 195;

struct ErrorText {
  d2xx::Status code;
  const char* text;
};

// Writes the text of `code` into `buffer`: the library's own texts first, then the texts both
// bridges share, else the driver-error text with the code in hex. Never writes more than `size`
// bytes; the text is cut short if needed and always NUL-terminated when size > 0.
void DescribeError(d2xx::Status code, std::span<const ErrorText> libraryTexts, char* buffer,
                   std::uint32_t size);

}  // namespace bridge

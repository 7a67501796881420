/*
 * Turns status codes into text by searching the library's table first, then the shared table, and
 * otherwise formatting a generic driver-error line.
 */
#include "vosklib/common/error_text.h"

#include <array>
#include <cstdio>

namespace bridge {
namespace {

constexpr std::array<ErrorText, 5> kSharedTexts{{
    {d2xx::kOk, "No error\r\n"},
    {kErrorCreatingList, "Error while creating device List.\r\n"},
    {kDeviceAlreadyOpen, "Device already open.\r\n"},
    {kDeviceNotFound, "No device with the specified device name found.\r\n"},
    {kNoDeviceOpen, "No device open.\r\n"},
}};

const char* FindText(d2xx::Status code, std::span<const ErrorText> texts) {
  for (const ErrorText& entry : texts) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

}  // namespace

void DescribeError(d2xx::Status code, std::span<const ErrorText> libraryTexts, char* buffer,
                   std::uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  const char* text = FindText(code, libraryTexts);
  // Searching the library's table first lets it give its own text for a code that the shared table
  // also lists.
  if (text == nullptr) text = FindText(code, kSharedTexts);
  if (text != nullptr) {
    std::snprintf(buffer, size, "%s", text);
  } else {
    // A code in neither table, such as 0x04, yields the line "Internal driver Error 0x04."
    // followed by CR LF.
    std::snprintf(buffer, size, "Internal driver Error 0x%02X.\r\n", code);
  }
}

}  // namespace bridge

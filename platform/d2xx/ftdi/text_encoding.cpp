#include "platform/d2xx/ftdi/text_encoding.h"

namespace d2xx::ftdi {
namespace {

constexpr char kUnmappable = '?';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendLatin1(char32_t codePoint, std::string& out) {
  out += codePoint <= 0xFF ? static_cast<char>(codePoint) : kUnmappable;
}

}  // namespace

std::string Latin1FromUtf16(std::span<const char16_t> text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is one character beyond Latin-1.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    AppendLatin1(text[i] >= 0xD800 && text[i] <= 0xDFFF ? char32_t{0xFFFD} : char32_t{text[i]}, out);
  }
  return out;
}

std::string Latin1FromUtf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    char32_t codePoint = length == 1 ? (lead < 0x80 ? lead : 0xFFFD) : lead & (0x7F >> length);
    std::size_t used = 1;
    for (; used < length && i + used < text.size(); ++used) {
      const auto next = static_cast<unsigned char>(text[i + used]);
      if ((next & 0xC0) != 0x80) break;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (used < length) codePoint = 0xFFFD;  // a sequence cut short
    AppendLatin1(codePoint, out);
    i += used;
  }
  return out;
}

}  // namespace d2xx::ftdi

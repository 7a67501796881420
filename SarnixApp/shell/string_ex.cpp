#include "SarnixApp/shell/string_ex.h"

#include <cstdarg>

namespace {

CStringEx::StringTable installedTable = nullptr;

}  // namespace

void CStringEx::SetStringTable(StringTable table) { installedTable = table; }

CStringEx::CStringEx(unsigned id) : text_(installedTable != nullptr ? installedTable(id) : QString()) {}

CStringEx CStringEx::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CStringEx formatted(QString::vasprintf(format, arguments));
  va_end(arguments);
  return formatted;
}

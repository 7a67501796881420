/*
 * Builds texts from the installed string table by id, or printf-style through QString::vasprintf.
 */
#include "SarnixApp/shell/string_ex.h"

#include <cstdarg>

#include "SarnixApp/res/string_table.h"

namespace {

CStringEx::StringTable installedTable = &StringTableText;

}  // namespace

void CStringEx::SetStringTable(StringTable table) { installedTable = table != nullptr ? table : &StringTableText; }

// The table is read at construction, so a later SetStringTable leaves this text unchanged.
CStringEx::CStringEx(unsigned id) : text_(installedTable(id)) {}

CStringEx CStringEx::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CStringEx formatted(QString::vasprintf(format, arguments));
  va_end(arguments);
  return formatted;
}

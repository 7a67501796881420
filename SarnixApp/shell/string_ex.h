// CStringEx: the program's text class. A text is either taken from the program's string table by
// its id or formatted printf-style; the string table installs its lookup once at start-up.
#pragma once

#include <QString>

class CStringEx {
 public:
  // The program's string table: the text of an id, or an empty text for an unknown id.
  using StringTable = QString (*)(unsigned id);
  // Installs the table that texts loaded by id read from; null removes it. Call before any
  // window loads a text, on the user-interface thread.
  static void SetStringTable(StringTable table);

  // A text filled printf-style; "%s" takes UTF-8 text.
  static CStringEx Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

  CStringEx() = default;
  explicit CStringEx(QString text) : text_(std::move(text)) {}
  // The string table's text of `id`; empty while no table is installed.
  explicit CStringEx(unsigned id);

  const QString& Text() const { return text_; }

 private:
  QString text_;
};

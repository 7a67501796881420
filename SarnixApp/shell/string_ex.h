// CStringEx: the program's text class. A text is either taken from the program's string table by
// its id or formatted printf-style.
#pragma once

#include <QString>

class CStringEx {
 public:
  // The program's string table: the text of an id, or an empty text for an unknown id.
  using StringTable = QString (*)(unsigned id);
  // Replaces the table that texts loaded by id read from (tests use this); null reinstalls the
  // program's own table. Call on the user-interface thread while no window loads a text.
  static void SetStringTable(StringTable table);

  // A text filled printf-style; "%s" takes UTF-8 text.
  static CStringEx Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

  CStringEx() = default;
  explicit CStringEx(QString text) : text_(std::move(text)) {}
  // The string table's text of `id`.
  explicit CStringEx(unsigned id);

  const QString& Text() const { return text_; }

 private:
  QString text_;
};

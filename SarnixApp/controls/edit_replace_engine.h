// The editing rules of the overwrite entry fields, free of any widget: value formats, overwrite
// typing with a block caret, the editing keys, the separators between digit groups, and the
// limits a number is held at when its entry is finished. CEditReplace and CEditReplaceInt both
// edit through it.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Mode flags of SetMode; the first matching bit decides, none of them means free text.
enum EntryModeFlag : int {
  kModeHexadecimal = 1,
  kModeBinary = 2,
  kModeDecimal = 4,
  kModeDecimalNumber = 8,  // unsigned fields only; signed fields take it as free text
  kModeFreeText = 16,
};

enum class EntryValueKind { Unsigned32, Signed32 };

// Typed letters are converted before they are checked, as the field's style asks.
enum class EntryLetterCase { AsTyped, Upper, Lower };

enum class EntryKey { Backspace, Delete, Home, End, Left, Right, Other };

// A field's text without separators and its selection [start, end).
struct ReplaceEntry {
  QString text;
  int start = 0;
  int end = 0;
  // Where the caret sits in a wider selection; Shift+arrows move the other side.
  bool caretAtStart = true;
  // A number beyond the field's limits was replaced by the limit when the entry was finished.
  bool limited = false;

  bool operator==(const ReplaceEntry&) const = default;
};

class CEditReplaceEngine {
 public:
  // The field width without a limit set; counts value characters, not separators.
  static constexpr int kDefaultWidth = 32767;

  explicit CEditReplaceEngine(EntryValueKind kind);

  void SetMode(int flags, bool noPadding);
  int Mode() const { return mode_; }
  bool IsNumberMode() const;

  void SetWidth(int characters) { width_ = qMax(characters, 1); }
  int Width() const { return width_; }
  void SetLetterCase(EntryLetterCase letterCase) { letterCase_ = letterCase; }

  // Limits in the value kind's range.
  void SetMinimum(qint64 minimum) { minimum_ = minimum; }
  void SetMaximum(qint64 maximum) { maximum_ = maximum; }
  qint64 Minimum() const { return minimum_; }
  qint64 Maximum() const { return maximum_; }

  // The text SetValue shows: the mode's format, padded unless padding is off.
  QString FormatValue(qint64 value) const;
  // The value of a text without separators; 0 in the text modes and for an unreadable text.
  qint64 ReadValue(const QString& text) const;

  // Drops foreign characters (the caret then goes to 0) and cuts the text to the width. A number
  // may stand beyond the limits while it is typed.
  ReplaceEntry Normalised(ReplaceEntry entry) const;
  // The entry as it stands when it is finished (Enter, leaving the field, or a text set by the
  // program): normalised, and a number held within the limits and shown in the mode's format.
  ReplaceEntry Finished(ReplaceEntry entry) const;
  // The value a text stands for once finished: held within the limits; 0 in the text modes.
  qint64 HeldValue(const QString& text) const;
  // Replaces the selection (or the character under the block) by a typed character; nothing when
  // the character is not accepted.
  std::optional<ReplaceEntry> Typed(const ReplaceEntry& entry, QChar character) const;
  // An editing or caret key; nothing for a key that is ignored (Shift+Delete).
  std::optional<ReplaceEntry> KeyPressed(const ReplaceEntry& entry, EntryKey key, bool shift) const;
  // The block caret: one character at `position`, clamped to the text and the width.
  ReplaceEntry BlockCaret(QString text, int position) const;

  // Conversion between the text and the text shown with separators between digit groups.
  QString Grouped(const QString& text) const;
  QString Ungrouped(const QString& shown) const;
  // A selection bound of `text` in the shown text; a start moves behind a separator there, an end stays before it.
  int ShownPosition(const QString& text, int position, bool isSelectionEnd) const;
  int TextPosition(const QString& shown, int shownPosition) const;

 private:
  QString Digits(qint64 value) const;
  bool Accepts(QChar character) const;
  QChar ConvertedCase(QChar character) const;
  QString Erased(QString text, int start, int end) const;

  EntryValueKind kind_;
  int mode_ = kModeHexadecimal;
  QString characterSet_;
  QChar pad_ = u'0';
  int groupSize_ = 2;
  QChar separator_ = u' ';
  bool noPadding_ = false;
  int width_ = kDefaultWidth;
  qint64 minimum_;
  qint64 maximum_;
  EntryLetterCase letterCase_ = EntryLetterCase::AsTyped;
};

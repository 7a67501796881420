// The overwrite entry field shared by CEditReplace and CEditReplaceInt: keys and mouse go through
// CEditReplaceEngine, the field shows digit groups with separators and a one-character block caret,
// and tells about changes through changed() only when the user edited or the program asked for it.
// A number is held within its limits when its entry is finished (Enter, or the focus leaves the
// field), which then emits editingFinished(); while it is typed, GetValue already gives the value
// held within the limits.
#pragma once

#include <QLineEdit>

#include "SarnixApp/controls/edit_replace_engine.h"

class CEditReplaceBase : public QLineEdit {
  Q_OBJECT

 public:
  void SetMode(int flags, bool noPadding);
  // The field's width in value characters (separators not counted).
  void SetLimitText(int characters) { engine_.SetWidth(characters); }
  void SetLetterCase(EntryLetterCase letterCase) { engine_.SetLetterCase(letterCase); }

  // Shows a text after the same checking as typed input.
  void SetEntryText(const QString& text, bool notify);
  // The text without separators.
  QString GetEntryText() const;

 signals:
  // The user typed, erased, or the program set a value or text with notification.
  void changed();
  // The user finished a number beyond the field's limits; the field shows the limit instead.
  void limited();

 protected:
  CEditReplaceBase(EntryValueKind kind, QWidget* parent);

  void SetValueOfKind(qint64 value, bool notify);
  qint64 GetValueOfKind() const;
  void SetMinimumOfKind(qint64 minimum);
  void SetMaximumOfKind(qint64 maximum);

  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ReplaceEntry CurrentEntry() const;
  void Show(const ReplaceEntry& entry, bool notify);
  // Shows a new text as a finished entry and puts the previous selection back on it.
  void ShowKeepingSelection(const QString& text, bool notify);
  // Holds a number within the limits, tells about a change and emits editingFinished().
  void FinishEntry();

  CEditReplaceEngine engine_;
};

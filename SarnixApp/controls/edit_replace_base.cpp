#include "SarnixApp/controls/edit_replace_base.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

std::optional<EntryKey> EditingKey(int key) {
  switch (key) {
    case Qt::Key_Backspace:
      return EntryKey::Backspace;
    case Qt::Key_Delete:
      return EntryKey::Delete;
    case Qt::Key_Home:
      return EntryKey::Home;
    case Qt::Key_End:
      return EntryKey::End;
    case Qt::Key_Left:
      return EntryKey::Left;
    case Qt::Key_Right:
      return EntryKey::Right;
    default:
      return std::nullopt;
  }
}

// Keys the dialog acts on (default button, closing); the field never sees them elsewhere either.
bool IsDialogKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }

}  // namespace

CEditReplaceBase::CEditReplaceBase(EntryValueKind kind, QWidget* parent) : QLineEdit(parent), engine_(kind) {
  // Every change goes through the key handler: no context menu, no drops, no input method.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CEditReplaceBase::SetMode(int flags, bool noPadding) {
  const qint64 value = GetValueOfKind();
  engine_.SetMode(flags, noPadding);
  SetValueOfKind(value, false);
}

void CEditReplaceBase::SetEntryText(const QString& text, bool notify) { ShowKeepingSelection(text, notify); }

QString CEditReplaceBase::GetEntryText() const { return engine_.Ungrouped(text()); }

void CEditReplaceBase::SetValueOfKind(qint64 value, bool notify) {
  ShowKeepingSelection(engine_.FormatValue(value), notify);
}

qint64 CEditReplaceBase::GetValueOfKind() const { return engine_.HeldValue(GetEntryText()); }

void CEditReplaceBase::SetMinimumOfKind(qint64 minimum) {
  engine_.SetMinimum(minimum);
  if (engine_.IsNumberMode() && GetValueOfKind() < minimum) SetValueOfKind(minimum, false);
}

void CEditReplaceBase::SetMaximumOfKind(qint64 maximum) {
  engine_.SetMaximum(maximum);
  if (engine_.IsNumberMode() && GetValueOfKind() > maximum) SetValueOfKind(maximum, false);
}

ReplaceEntry CEditReplaceBase::CurrentEntry() const {
  const QString shown = text();
  ReplaceEntry entry{engine_.Ungrouped(shown)};
  const int cursor = engine_.TextPosition(shown, cursorPosition());
  if (!hasSelectedText()) {
    entry.start = entry.end = cursor;
    return entry;
  }
  entry.start = engine_.TextPosition(shown, selectionStart());
  entry.end = engine_.TextPosition(shown, selectionEnd());
  entry.caretAtStart = cursor == entry.start;
  return entry;
}

void CEditReplaceBase::Show(const ReplaceEntry& entry, bool notify) {
  setText(engine_.Grouped(entry.text));
  const int start = engine_.ShownPosition(entry.text, entry.start, false);
  const int end = engine_.ShownPosition(entry.text, entry.end, true);
  if (entry.end <= entry.start)
    setCursorPosition(start);
  else if (entry.caretAtStart)
    setSelection(end, start - end);  // a negative length leaves the caret at the start
  else
    setSelection(start, end - start);
  if (notify) emit changed();
}

void CEditReplaceBase::ShowKeepingSelection(const QString& text, bool notify) {
  ReplaceEntry entry = CurrentEntry();
  entry.text = text;
  Show(engine_.Finished(entry), notify);
}

void CEditReplaceBase::FinishEntry() {
  const ReplaceEntry entry = CurrentEntry();
  const ReplaceEntry finished = engine_.Finished(entry);
  if (finished.text != entry.text) Show(finished, true);
  if (finished.limited) emit limited();
  emit editingFinished();
}

void CEditReplaceBase::keyPressEvent(QKeyEvent* event) {
  if (IsDialogKey(event->key())) {
    if (!isReadOnly() && event->key() != Qt::Key_Escape) FinishEntry();
    event->ignore();
    return;
  }
  event->accept();  // nothing is passed on: the clipboard and undo keys do nothing here
  if (isReadOnly()) return;

  if (event->matches(QKeySequence::SelectAll)) {
    const QString text = GetEntryText();
    Show({text, 0, static_cast<int>(text.size()), false}, false);
    return;
  }

  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  if (const std::optional<EntryKey> key = EditingKey(event->key())) {
    if (const std::optional<ReplaceEntry> entry = engine_.KeyPressed(CurrentEntry(), *key, shift))
      Show(*entry, *key == EntryKey::Backspace || *key == EntryKey::Delete);
    return;
  }
  const bool isCharacter = !event->text().isEmpty() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (!isCharacter) {
    if (const std::optional<ReplaceEntry> entry = engine_.KeyPressed(CurrentEntry(), EntryKey::Other, shift))
      Show(*entry, false);
    return;
  }
  for (QChar character : event->text()) {
    if (const std::optional<ReplaceEntry> entry = engine_.Typed(CurrentEntry(), character)) {
      Show(*entry, true);
      if (entry->limited) emit limited();
    }
  }
}

void CEditReplaceBase::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  Show(engine_.Normalised(engine_.BlockCaret(GetEntryText(), 0)), false);
}

void CEditReplaceBase::focusOutEvent(QFocusEvent* event) {
  {
    // The field says itself when its entry is finished, once.
    const QSignalBlocker quiet(this);
    QLineEdit::focusOutEvent(event);
  }
  if (!isReadOnly()) FinishEntry();
}

void CEditReplaceBase::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button: a middle click would paste the selection clipboard.
  if (event->button() != Qt::LeftButton) return;
  QLineEdit::mouseReleaseEvent(event);
  const ReplaceEntry entry = CurrentEntry();
  if (entry.end - entry.start > 1) return;
  // The click left the caret at the nearest character edge; the block goes on the character clicked.
  int position = entry.start;
  if (position > 0 && event->position().x() < cursorRect().center().x()) --position;
  Show(engine_.Normalised(engine_.BlockCaret(entry.text, position)), false);
}

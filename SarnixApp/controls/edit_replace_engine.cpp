#include "SarnixApp/controls/edit_replace_engine.h"

#include <algorithm>
#include <limits>

namespace {

QString FreeTextCharacters() {
  QString set = QStringLiteral("\x0C");
  for (char16_t c = 0x20; c <= 0x7E; ++c) set += QChar(c);
  set += QChar(char16_t{0x91});
  for (char16_t c = 0xA1; c <= 0xFF; ++c) set += QChar(c);
  return set;
}

// Digits beyond this add nothing: every such value is outside any 32-bit limit.
constexpr qint64 kReadCeiling = qint64{1} << 40;

quint32 Bits(qint64 value) { return static_cast<quint32>(value); }

// The digit's value in `base`, or -1.
int DigitValue(QChar c, int base) {
  const char16_t u = c.unicode();
  const int digit = u >= u'0' && u <= u'9'   ? u - u'0'
                    : u >= u'a' && u <= u'f' ? u - u'a' + 10
                    : u >= u'A' && u <= u'F' ? u - u'A' + 10
                                             : -1;
  return digit < base ? digit : -1;
}

QString Filled(const QString& digits, QChar fill, int length) {
  if (digits.size() >= length) return digits;
  // Zeros go behind the sign, so that a padded negative number still reads as itself.
  if (fill == u'0' && digits.startsWith(u'-')) return u'-' + QString(length - digits.size(), fill) + digits.mid(1);
  return QString(length - digits.size(), fill) + digits;
}

}  // namespace

CEditReplaceEngine::CEditReplaceEngine(EntryValueKind kind)
    : kind_(kind),
      minimum_(kind == EntryValueKind::Signed32 ? std::numeric_limits<qint32>::min() : 0),
      maximum_(kind == EntryValueKind::Signed32 ? std::numeric_limits<qint32>::max()
                                                : std::numeric_limits<quint32>::max()) {
  SetMode(kModeHexadecimal, false);
}

void CEditReplaceEngine::SetMode(int flags, bool noPadding) {
  noPadding_ = noPadding;
  const bool decimalNumber = (flags & kModeDecimalNumber) && kind_ == EntryValueKind::Unsigned32;
  if (flags & kModeHexadecimal) {
    mode_ = kModeHexadecimal;
    characterSet_ = QStringLiteral("0123456789abcdefABCDEF");
    pad_ = u'0';
    groupSize_ = 2;
  } else if (flags & kModeBinary) {
    mode_ = kModeBinary;
    characterSet_ = QStringLiteral("01");
    pad_ = u'0';
    groupSize_ = 8;
  } else if (flags & kModeDecimal) {
    mode_ = kModeDecimal;
    characterSet_ = kind_ == EntryValueKind::Signed32 ? QStringLiteral("-0123456789") : QStringLiteral("0123456789");
    pad_ = u'0';
    groupSize_ = 8;
  } else if (decimalNumber) {
    mode_ = kModeDecimalNumber;
    characterSet_ = QStringLiteral(",.0123456789");
    pad_ = u' ';
    groupSize_ = 0;
  } else {
    mode_ = kModeFreeText;
    characterSet_ = FreeTextCharacters();
    pad_ = u' ';
    groupSize_ = 0;
  }
}

bool CEditReplaceEngine::IsNumberMode() const {
  return mode_ == kModeHexadecimal || mode_ == kModeBinary || mode_ == kModeDecimal;
}

QString CEditReplaceEngine::Digits(qint64 value) const {
  switch (mode_) {
    case kModeHexadecimal:
      return QString::number(Bits(value), 16).toUpper();
    case kModeBinary:
      return QString::number(Bits(value), 2);
    default:
      return QString::number(value);
  }
}

QString CEditReplaceEngine::FormatValue(qint64 value) const {
  QString text = Digits(value);
  if (noPadding_ || !IsNumberMode()) return text;
  const int digitLimit = mode_ == kModeHexadecimal ? 8 : mode_ == kModeDecimal ? 10 : 32;
  const int length = std::min(width_, digitLimit);
  return Filled(text, pad_, length).right(length);
}

qint64 CEditReplaceEngine::ReadValue(const QString& text) const {
  switch (mode_) {
    case kModeHexadecimal:
    case kModeBinary: {
      const int base = mode_ == kModeHexadecimal ? 16 : 2;
      const int length = base == 16 ? 8 : 32;
      quint32 bits = 0;
      for (QChar c : Filled(text, pad_, length).right(length)) {
        const int digit = DigitValue(c, base);
        if (digit < 0) break;  // like a formatted read: the digits up to the first other character
        bits = bits * base + static_cast<quint32>(digit);
      }
      return kind_ == EntryValueKind::Signed32 ? qint64{static_cast<qint32>(bits)} : qint64{bits};
    }
    case kModeDecimal: {
      qsizetype i = 0;
      const bool negative = i < text.size() && text[i] == u'-';
      if (negative) ++i;
      qint64 value = 0;
      for (; i < text.size() && DigitValue(text[i], 10) >= 0; ++i)
        value = std::min(value * 10 + DigitValue(text[i], 10), kReadCeiling);
      return negative ? -value : value;
    }
    default:
      return 0;
  }
}

bool CEditReplaceEngine::Accepts(QChar character) const { return characterSet_.contains(character); }

QChar CEditReplaceEngine::ConvertedCase(QChar character) const {
  switch (letterCase_) {
    case EntryLetterCase::Upper:
      return character.toUpper();
    case EntryLetterCase::Lower:
      return character.toLower();
    default:
      return character;
  }
}

ReplaceEntry CEditReplaceEngine::Normalised(ReplaceEntry entry) const {
  QString text;
  for (QChar c : entry.text)
    if (Accepts(c)) text += c;
  if (text.size() != entry.text.size()) entry.start = entry.end = 0;
  text.truncate(width_);

  const int size = static_cast<int>(text.size());
  entry.text = text;
  entry.start = std::clamp(entry.start, 0, size);
  entry.end = std::clamp(entry.end, entry.start, size);
  return entry;
}

qint64 CEditReplaceEngine::HeldValue(const QString& text) const {
  return IsNumberMode() ? std::clamp(ReadValue(text), minimum_, maximum_) : 0;
}

ReplaceEntry CEditReplaceEngine::Finished(ReplaceEntry entry) const {
  entry = Normalised(std::move(entry));
  if (!IsNumberMode()) return entry;
  const qint64 value = ReadValue(entry.text);
  entry.limited = value > maximum_ || value < minimum_;
  entry.text = FormatValue(std::clamp(value, minimum_, maximum_));
  return Normalised(std::move(entry));
}

ReplaceEntry CEditReplaceEngine::BlockCaret(QString text, int position) const {
  const int size = static_cast<int>(text.size());
  position = std::max(position, 0);
  position = size < width_ ? std::min(position, size) : std::min(position, width_ - 1);
  return {std::move(text), position, std::min(position + 1, size), true};
}

std::optional<ReplaceEntry> CEditReplaceEngine::Typed(const ReplaceEntry& entry, QChar character) const {
  character = ConvertedCase(character);
  if (!Accepts(character)) return std::nullopt;
  QString text = entry.text;
  text.replace(entry.start, entry.end - entry.start, character);
  return Normalised(BlockCaret(text, std::min(entry.start + 1, width_)));
}

QString CEditReplaceEngine::Erased(QString text, int start, int end) const {
  if (noPadding_) return text.remove(start, end - start);
  return text.replace(start, end - start, QString(end - start, pad_));
}

std::optional<ReplaceEntry> CEditReplaceEngine::KeyPressed(const ReplaceEntry& entry, EntryKey key, bool shift) const {
  const int size = static_cast<int>(entry.text.size());
  const int s = entry.start;
  const int e = entry.end;
  const bool wide = e - s > 1;
  ReplaceEntry result = entry;
  switch (key) {
    case EntryKey::Backspace: {
      // A caret behind the last character erases that character.
      const int from = e > s ? s : std::max(s - 1, 0);
      result = BlockCaret(Erased(entry.text, from, e), s - 1);
      break;
    }
    case EntryKey::Delete:
      if (shift) return std::nullopt;
      result = BlockCaret(Erased(entry.text, s, e), s);
      break;
    case EntryKey::Home:
      result = shift ? ReplaceEntry{entry.text, 0, e, true} : BlockCaret(entry.text, 0);
      break;
    case EntryKey::End:
      result = shift ? ReplaceEntry{entry.text, s, std::min(width_, size), false} : BlockCaret(entry.text, width_ - 1);
      break;
    case EntryKey::Left:
      if (!shift)
        result = BlockCaret(entry.text, s - 1);
      else if (wide && !entry.caretAtStart)
        result = {entry.text, s, e - 1, false};
      else
        result = {entry.text, std::max(s - 1, 0), e, true};
      break;
    case EntryKey::Right:
      if (!shift)
        result = BlockCaret(entry.text, s + 1);
      else if (wide && entry.caretAtStart)
        result = {entry.text, s + 1, e, true};
      else
        result = {entry.text, s, std::min(e + 1, size), false};
      break;
    case EntryKey::Other:
      if (e == s) result = BlockCaret(entry.text, s);
      break;
  }
  return Normalised(result);
}

QString CEditReplaceEngine::Grouped(const QString& text) const {
  if (groupSize_ <= 0) return text;
  QString shown;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    if (i > 0 && (size - i) % groupSize_ == 0) shown += separator_;
    shown += text[i];
  }
  return shown;
}

QString CEditReplaceEngine::Ungrouped(const QString& shown) const {
  if (groupSize_ <= 0) return shown;
  QString text = shown;
  return text.remove(separator_);
}

int CEditReplaceEngine::ShownPosition(const QString& text, int position, bool isSelectionEnd) const {
  if (groupSize_ <= 0) return position;
  const int size = static_cast<int>(text.size());
  const int last = std::min(isSelectionEnd ? position - 1 : position, size - 1);
  int separators = 0;
  for (int boundary = 1; boundary <= last; ++boundary)
    if ((size - boundary) % groupSize_ == 0) ++separators;
  return position + separators;
}

int CEditReplaceEngine::TextPosition(const QString& shown, int shownPosition) const {
  if (groupSize_ <= 0) return shownPosition;
  const int separators = static_cast<int>(shown.left(shownPosition).count(separator_));
  return shownPosition - separators;
}

#include "SarnixApp/controls/edit_replace.h"

CEditReplace::CEditReplace(QWidget* parent) : CEditReplaceBase(EntryValueKind::Unsigned32, parent) {}

void CEditReplace::SetValue(quint32 value, bool notify) { SetValueOfKind(value, notify); }
quint32 CEditReplace::GetValue() const { return static_cast<quint32>(GetValueOfKind()); }
void CEditReplace::SetMinimum(quint32 minimum) { SetMinimumOfKind(minimum); }
void CEditReplace::SetMaximum(quint32 maximum) { SetMaximumOfKind(maximum); }

CEditReplaceInt::CEditReplaceInt(QWidget* parent) : CEditReplaceBase(EntryValueKind::Signed32, parent) {}

void CEditReplaceInt::SetValue(qint32 value, bool notify) { SetValueOfKind(value, notify); }
qint32 CEditReplaceInt::GetValue() const { return static_cast<qint32>(GetValueOfKind()); }
void CEditReplaceInt::SetMinimum(qint32 minimum) { SetMinimumOfKind(minimum); }
void CEditReplaceInt::SetMaximum(qint32 maximum) { SetMaximumOfKind(maximum); }

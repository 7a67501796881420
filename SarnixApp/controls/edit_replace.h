// The program's overwrite entry fields: CEditReplace holds an unsigned 32-bit value,
// CEditReplaceInt a signed one. Both edit through CEditReplaceBase.
#pragma once

#include "SarnixApp/controls/edit_replace_base.h"

class CEditReplace : public CEditReplaceBase {
  Q_OBJECT

 public:
  explicit CEditReplace(QWidget* parent = nullptr);

  void SetValue(quint32 value, bool notify);
  // The value shown; 0 in the text modes.
  quint32 GetValue() const;
  // A value beyond the new limit is replaced by the limit, without notification.
  void SetMinimum(quint32 minimum);
  void SetMaximum(quint32 maximum);
};

class CEditReplaceInt : public CEditReplaceBase {
  Q_OBJECT

 public:
  explicit CEditReplaceInt(QWidget* parent = nullptr);

  void SetValue(qint32 value, bool notify);
  qint32 GetValue() const;
  void SetMinimum(qint32 minimum);
  void SetMaximum(qint32 maximum);
};

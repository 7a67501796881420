// The base of every dialog that registers with the document: it receives the document's update
// broadcast (only while visible when the broadcast asks for visible dialogs) and offers showing
// with a refresh and the initial update.
#pragma once

#include <QDialog>

#include "SarnixApp/acquisition/document_ex.h"
#include "SarnixApp/platform/show_command.h"

class CDialogEx : public QDialog, public CDocUpdateTarget {
  Q_OBJECT

 public:
  explicit CDialogEx(QWidget* parent = nullptr);

  // Shows the dialog with the command; unless it hides or minimises it, the dialog then refreshes
  // itself with OnDocUpdate(nullptr, kHintSoftwareSettings, nullptr). Returns whether it was visible before.
  virtual bool ShowAndRefresh(int showCommand);

  // Overridden by the dialogs for the hints they react to.
  void OnDocUpdate(CDocUpdateTarget* sender, int hint, void* hintObject) override;
  // The initial update: members to controls, then a refresh. Overrides call this first.
  void OnInitialUpdate() override;
  bool IsShown() const override { return isVisible(); }

 protected:
  // Puts the dialog's member values into its controls.
  virtual void TransferMembersToControls() {}
};

#include "SarnixApp/acquisition/document_ex.h"

#include <algorithm>

CDocUpdateTarget::~CDocUpdateTarget() {
  if (Document == nullptr) return;
  Document->RemoveView(this);
  Document->RemoveDialog(this);
}

CDocumentEx::~CDocumentEx() {
  for (CDocUpdateTarget* view : views_) view->Document = nullptr;
  for (CDocUpdateTarget* dialog : dialogs_) dialog->Document = nullptr;
}

void CDocumentEx::AddView(CDocUpdateTarget* view) {
  view->Document = this;
  views_.push_back(view);
}

void CDocumentEx::AddDialog(CDocUpdateTarget* dialog) {
  dialog->Document = this;
  dialogs_.push_back(dialog);
  OnChangedDialogList();
}

void CDocumentEx::RemoveDialog(CDocUpdateTarget* dialog) {
  if (std::erase(dialogs_, dialog) > 0) OnChangedDialogList();
}

void CDocumentEx::RemoveView(CDocUpdateTarget* view) { std::erase(views_, view); }

CDocUpdateTarget* CDocumentEx::GetNextDialog(Position& position) const {
  CDocUpdateTarget* dialog = dialogs_.at(position);
  position = position + 1 < dialogs_.size() ? position + 1 : kEndPosition;
  return dialog;
}

void CDocumentEx::Update(const std::vector<CDocUpdateTarget*>& targets, CDocUpdateTarget* sender, int hint,
                         void* hintObject, bool onlyVisible) {
  // A copy: an update may register or remove a dialog.
  const std::vector<CDocUpdateTarget*> snapshot = targets;
  for (CDocUpdateTarget* target : snapshot) {
    if (target == sender || (onlyVisible && !target->IsShown())) continue;
    target->OnDocUpdate(sender, hint, hintObject);
  }
}

void CDocumentEx::UpdateAllViews(CDocUpdateTarget* sender, int hint, void* hintObject, bool onlyVisible) {
  Update(views_, sender, hint, hintObject, onlyVisible);
}

void CDocumentEx::UpdateAllDialogs(CDocUpdateTarget* sender, int hint, void* hintObject, bool onlyVisible) {
  Update(dialogs_, sender, hint, hintObject, onlyVisible);
}

void CDocumentEx::InitialUpdateDialogs() {
  for (CDocUpdateTarget* dialog : std::vector(dialogs_)) dialog->OnInitialUpdate();
}

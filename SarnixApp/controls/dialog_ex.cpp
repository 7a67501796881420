#include "SarnixApp/controls/dialog_ex.h"

CDialogEx::CDialogEx(QWidget* parent) : QDialog(parent) {}

bool CDialogEx::ShowAndRefresh(int showCommand) {
  const bool wasVisible = isVisible();
  switch (showCommand) {
    case kShowHide:
      hide();
      break;
    case kShowMinimized:
    case kShowMinimize:
    case kShowMinNoActive:
      showMinimized();
      break;
    case kShowMaximized:
      showMaximized();
      break;
    case kShowNormal:
    case kShowRestore:
      showNormal();
      break;
    default:
      show();
      break;
  }
  if (showCommand != kShowHide && showCommand != kShowMinimize) OnDocUpdate(nullptr, kHintSoftwareSettings, nullptr);
  return wasVisible;
}

void CDialogEx::OnDocUpdate(CDocUpdateTarget*, int, void*) {}

void CDialogEx::OnInitialUpdate() {
  TransferMembersToControls();
  OnDocUpdate(nullptr, kHintSoftwareSettings, nullptr);
}

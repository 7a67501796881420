#include "SarnixApp/shell/dialog_show_states.h"

int CurrentShowCommand(const QWidget& window) {
  if (!window.isVisible()) return kShowHide;
  if (window.isMinimized()) return kShowMinimized;
  if (window.isMaximized()) return kShowMaximized;
  return kShowNormal;
}

void DialogShowStates::Add(int SettingsBlock::*showCommand, CDialogEx& dialog) {
  entries_.push_back({showCommand, &dialog});
}

void DialogShowStates::Restore() {
  for (const Entry& entry : entries_) {
    const int command = settings_.*entry.showCommand;
    if (entry.dialog && command != kShowHide) entry.dialog->ShowAndRefresh(command);
  }
}

void DialogShowStates::Store() {
  for (const Entry& entry : entries_) {
    if (entry.dialog) settings_.*entry.showCommand = CurrentShowCommand(*entry.dialog);
  }
}

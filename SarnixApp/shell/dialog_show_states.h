// The show states of the main window's modeless dialogs (oscilloscopes, configuration), kept in
// their show-command settings: each dialog comes back at the first activation of the main window
// as it was when the program closed. A setting of 0 leaves its dialog hidden.
#pragma once

#include <QPointer>

#include <vector>

#include "SarnixApp/controls/dialog_ex.h"
#include "SarnixApp/shell/app_settings.h"

// The show command that brings `window` back as it is now: 0 while hidden.
int CurrentShowCommand(const QWidget& window);

class DialogShowStates {
 public:
  explicit DialogShowStates(SettingsBlock& settings) : settings_(settings) {}

  // `showCommand` is the setting that keeps the dialog's show state.
  void Add(int SettingsBlock::*showCommand, CDialogEx& dialog);
  // At the first activation: each dialog shown with its saved command.
  void Restore();
  // When the main window closes: each dialog's show state into its setting.
  void Store();

 private:
  struct Entry {
    int SettingsBlock::*showCommand;
    QPointer<CDialogEx> dialog;
  };

  SettingsBlock& settings_;
  std::vector<Entry> entries_;
};

// The dialogs the command line can open at start (--open NAME): each name and the command that
// opens its dialog. A dialog that can be opened this way is one line here.
#pragma once

#include <array>
#include <string_view>

#include "SarnixApp/shell/command_ids.h"

struct OpenableDialog {
  std::string_view Name;
  int Command;
};

inline constexpr std::array kOpenableDialogs = std::to_array<OpenableDialog>({
    {"oscilloscope-a", cmd::kOscilloscopeTaliq},
    {"oscilloscope-b", cmd::kOscilloscopeMorva},
    {"export-a", cmd::kExportTaliq},
    {"export-b", cmd::kExportMorva},
});

inline const OpenableDialog* FindOpenableDialog(std::string_view name) {
  for (const OpenableDialog& dialog : kOpenableDialogs) {
    if (dialog.Name == name) return &dialog;
  }
  return nullptr;
}

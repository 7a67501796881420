// The dialogs the command line can open at start (--open NAME): each name, the command that
// opens its dialog and, for the configuration dialog, the page it shows. A dialog that can be
// opened this way is one line here.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "SarnixApp/config/config_page.h"

#include "SarnixApp/shell/command_ids.h"

struct OpenableDialog {
  std::string_view Name;
  int Command;
  std::optional<ConfigPage> Page = std::nullopt;  // none: the page the dialog shows anyway
  bool MakerMode = false;  // the page exists only in maker mode, which the run switches on
};

inline constexpr std::array kOpenableDialogs = std::to_array<OpenableDialog>({
    {"oscilloscope-a", cmd::kOscilloscopeTaliq},
    {"oscilloscope-b", cmd::kOscilloscopeMorva},
    {"export-a", cmd::kExportTaliq},
    {"export-b", cmd::kExportMorva},
    {"signal-check-a", cmd::kSignalCheckTaliq},
    {"signal-check-b", cmd::kSignalCheckMorva},
    {"configuration", cmd::kConfiguration},
    {"configuration:software", cmd::kConfiguration, ConfigPage::Software},
    {"configuration:streaming", cmd::kConfiguration, ConfigPage::Streaming},
    {"configuration:taliq", cmd::kConfiguration, ConfigPage::TaliqSensor},
    {"configuration:morva", cmd::kConfiguration, ConfigPage::MorvaSensor},
    {"configuration:taliq-expert", cmd::kConfiguration, ConfigPage::TaliqExpert},
    {"configuration:morva-expert", cmd::kConfiguration, ConfigPage::MorvaExpert},
    {"configuration:register", cmd::kConfiguration, ConfigPage::Register, true},
    {"debug-window", cmd::kOpenDebugWindow},
    {"about", cmd::kAppAbout},
});

inline const OpenableDialog* FindOpenableDialog(std::string_view name) {
  for (const OpenableDialog& dialog : kOpenableDialogs) {
    if (dialog.Name == name) return &dialog;
  }
  return nullptr;
}
